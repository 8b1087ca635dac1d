#!/usr/bin/env bash
# Installs the Debian packages the project needs, configures and builds one configuration.
#   scripts/setup.sh [plain|asan|tsan|fuzz]
# The build folder is build/ (plain) or build-<config>/. The plain build registers its plug-ins and installs the
# firmware images in the user's system root (ZTC_SYSTEM_ROOT, else ~/.local/share/ztc740); asan and tsan in
# build-<config>/system-root (run their programs with ZTC_SYSTEM_ROOT set to it); fuzz installs nothing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
config="${1:-plain}"

install_packages() {
  mapfile -t wanted < <(grep -v '^\s*#' "$here/packages.txt" | sed '/^\s*$/d')
  local missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "== installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

build_dir() {
  case "$1" in
    plain) echo "$top/build" ;;
    asan | tsan | fuzz) echo "$top/build-$1" ;;
    *) echo "unknown configuration: $1" >&2; exit 2 ;;
  esac
}

configure_and_build() {
  local dir
  dir="$(build_dir "$config")"
  # Only the plain build works in the user's system root; a sanitizer or fuzz build (its test listing, its
  # install steps) in a root of its own inside its build folder, since its plug-ins load only into processes
  # of the same build.
  [ "$config" = plain ] || export ZTC_SYSTEM_ROOT="$dir/system-root"
  local args=(-G Ninja -S "$top" -B "$dir")
  case "$config" in
    plain) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    asan) args+=(-DCMAKE_BUILD_TYPE=Debug -DZTC_SANITIZE=address -DZTC_BENCH=OFF) ;;
    tsan) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZTC_SANITIZE=thread -DZTC_BENCH=OFF) ;;
    fuzz) args+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZTC_FUZZ=ON -DZTC_BENCH=OFF
                 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  esac
  echo "== configuring $config in $dir"
  cmake "${args[@]}" >/dev/null
  echo "== building $config"
  if [ "$config" = fuzz ]; then
    cmake --build "$dir" --target fuzzers ${ZTC_BUILD_JOBS:+--parallel "$ZTC_BUILD_JOBS"}
  else
    cmake --build "$dir" ${ZTC_BUILD_JOBS:+--parallel "$ZTC_BUILD_JOBS"}
  fi
  # Post-build install steps that components add (plug-in registration, firmware images) live in
  # scripts/post-build.d/*.sh and get the build folder as their argument.
  if [ "$config" != fuzz ] && [ -d "$here/post-build.d" ]; then
    for step in "$here"/post-build.d/*.sh; do
      [ -e "$step" ] || continue
      bash "$step" "$dir"
    done
  fi
}

install_packages
configure_and_build
