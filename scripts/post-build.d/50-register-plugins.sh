#!/usr/bin/env bash
# Registers the build's COM plug-ins under the system root (ZTC_SYSTEM_ROOT, else ~/.local/share/ztc740),
# as regsvr32 would after an install: every plug-in listed in <build>/bin/plugins.txt (written by the build
# for each target passed to ztc_com_plugin()).
#   scripts/post-build.d/50-register-plugins.sh <build folder>
set -euo pipefail
build="${1:?build folder}"
bin="$build/bin"
list="$bin/plugins.txt"
regsvr="$bin/ztc_regsvr"
[ -x "$regsvr" ] || { echo "== plug-in registration: no ztc_regsvr in $bin, skipped"; exit 0; }
[ -f "$list" ] || { echo "== plug-in registration: no $list, skipped"; exit 0; }
count=0
while IFS= read -r plugin; do
  [ -n "$plugin" ] || continue
  if [ ! -f "$plugin" ]; then
    echo "== plug-in registration: $plugin is listed but was not built" >&2
    exit 1
  fi
  "$regsvr" /s "$plugin"
  count=$((count + 1))
done <"$list"
echo "== registered $count plug-in(s) under ${ZTC_SYSTEM_ROOT:-$HOME/.local/share/ztc740}"
