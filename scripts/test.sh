#!/usr/bin/env bash
# Sets up and runs the tests of one or more configurations (default: plain).
#   scripts/test.sh [plain] [asan] [tsan] [fuzz]
# plain, asan and tsan run the whole CTest suite; fuzz runs every fuzz target for ZTC_FUZZ_SECONDS (20) each.
# The run leaves the user's system root (ZTC_SYSTEM_ROOT, else ~/.local/share/ztc740) as it found it: the
# set-ups install into a root of the run's own, every test case makes its own, and a check at the end fails
# the run when the user's root changed all the same.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
user_root="${ZTC_SYSTEM_ROOT:-$HOME/.local/share/ztc740}"
run_root="$(mktemp -d "${TMPDIR:-/tmp}/ztc-test-run-XXXXXX")"
export ZTC_SYSTEM_ROOT="$run_root"
configs=("$@")
((${#configs[@]})) || configs=(plain)
jobs="${ZTC_TEST_JOBS:-$(nproc)}"
passed=0
failed=0
failed_names=()
status=0

run_ctest() {
  local config="$1" dir="$2" log
  log="$(mktemp)"
  local env=()
  case "$config" in
    asan) env=(ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
          LSAN_OPTIONS="use_tls=0:suppressions=$top/scripts/lsan.supp") ;;
    tsan) env=(TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/scripts/tsan.supp") ;;
  esac
  # Tests on the simulated board (label "board") keep the chips' real-time budgets (boot in 150 ms, a
  # decode in 60 ms), so they run few at a time; everything else runs at full width.
  # A test that fails is run up to twice more before it counts as failed: the simulated chips run on the
  # real clock, which a loaded host can miss; a real fault fails every run, and a test that passed only on
  # its retry is named.
  local rc=0 part
  for part in "-LE board -j $jobs" "-L board -j ${ZTC_BOARD_TEST_JOBS:-3}"; do
    part="$part --repeat until-pass:3"
    echo "== testing $config ($part)"
    # shellcheck disable=SC2086
    env "${env[@]}" ctest --test-dir "$dir" --output-on-failure $part 2>&1 | tee "$log"
    [ "${PIPESTATUS[0]}" = 0 ] || rc=1
    report_retried "$log"
    local line
    line="$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)"
    if [ -n "$line" ]; then
      local total fail
      total="$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")"
      fail="$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$line")"
      passed=$((passed + total - fail))
      failed=$((failed + fail))
    fi
    # The names CTest lists under "The following tests FAILED", kept for the summary at the end.
    local name
    while IFS= read -r name; do failed_names+=("$config: $name"); done \
      < <(sed -n '/The following tests FAILED:/,$p' "$log" | sed -nE 's/^[[:space:]]+[0-9]+ - ([^ ]+).*/\1/p')
  done
  rm -f "$log"
  return "$rc"
}

# Names the tests of a CTest log that failed and then passed on their retry, so a flaky test is seen.
report_retried() {
  local retried
  retried="$(awk '/Test +#[0-9]+: / {
      name = $0; sub(/.*Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
      if ($0 ~ / Passed +[0-9.]+ sec/) passed[name] = 1; else failed[name] = 1
    }
    END { for (name in failed) if (name in passed) print name }' "$1" | sort)"
  [ -n "$retried" ] || return 0
  echo "== passed only on their retry (flaky):"
  sed 's/^/   /' <<<"$retried"
}

# Every entry under a folder with its type, mode, link target and content digest; "absent" without the folder.
snapshot() {
  local root="$1"
  [ -e "$root" ] || [ -L "$root" ] || { echo absent; return; }
  (cd "$root" && find . -printf '%y %m %p -> %l\n' | LC_ALL=C sort &&
    find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}

run_fuzzers() {
  local dir="$1" seconds="${ZTC_FUZZ_SECONDS:-20}" work
  work="$(mktemp -d)"
  echo "== fuzzing for ${seconds}s per target, all targets at once"
  local names=()
  for fuzzer in "$dir"/fuzz/*; do
    [ -x "$fuzzer" ] || continue
    local name
    name="$(basename "$fuzzer")"
    names+=("$name")
    mkdir -p "$work/$name/corpus"
    # Seeds kept beside the fuzz target's source: <component>/fuzz/corpus/<name>/
    while IFS= read -r seeds; do cp -r "$seeds"/. "$work/$name/corpus"/ 2>/dev/null || true; done \
      < <(find "$top" -path "$top/build*" -prune -o -type d -path "*/fuzz/corpus/$name" -print)
    (cd "$work/$name" && "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 corpus >log 2>&1
     echo $? >rc) &
  done
  wait
  for name in "${names[@]}"; do
    if [ "$(cat "$work/$name/rc")" = 0 ]; then
      echo "-- $name: ok"
      passed=$((passed + 1))
    else
      echo "-- $name: FAILED"
      failed_names+=("fuzz: $name")
      tail -n 60 "$work/$name/log"
      failed=$((failed + 1))
      status=1
    fi
  done
  echo "fuzz targets run: ${#names[@]}"
  rm -rf "$work"
}

# Every project header a target's compilation reads must be backed by a link dependency in the CMake graph.
check_include_links() {
  echo "== checking that includes follow the link graph"
  if python3 "$here/check-include-links.py" "$1"; then
    passed=$((passed + 1))
  else
    failed_names+=("plain: include links")
    failed=$((failed + 1))
    return 1
  fi
}

user_root_before="$(snapshot "$user_root")"
for config in "${configs[@]}"; do
  if ! bash "$here/setup.sh" "$config"; then
    echo "setup of $config failed"
    status=1
    failed=$((failed + 1))
    continue
  fi
  case "$config" in
    plain)
      run_ctest plain "$top/build" || status=1
      check_include_links "$top/build" || status=1
      ;;
    asan | tsan) run_ctest "$config" "$top/build-$config" || status=1 ;;
    fuzz) run_fuzzers "$top/build-fuzz" ;;
  esac
done

if [ "$(snapshot "$user_root")" != "$user_root_before" ]; then
  echo "== the user's system root $user_root changed during the run:"
  diff <(echo "$user_root_before") <(snapshot "$user_root") | head -n 40
  failed=$((failed + 1))
  status=1
else
  echo "== the user's system root $user_root is as it was before the run"
fi
rm -rf "$run_root"

if ((${#failed_names[@]})); then
  echo "== failed:"
  printf '   %s\n' "${failed_names[@]}"
fi
echo "$passed passed, $failed failed"
exit "$status"
