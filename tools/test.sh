#!/usr/bin/env bash
# The whole suite: installs what is missing, then builds and tests twice, a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build, checks the Debian package once (between
# the two), then runs each fuzz target briefly. It ends with one line per stage (what passed
# and failed, how long it took) and the total time; about 9 minutes on a typical machine.
#
#   tools/test.sh            the whole suite
#   tools/test.sh --stress   the normal build's suite 20 times in a row on two cores (0 and 1)
#                            with stress-ng keeping both busy beside it; passes only if every
#                            run passes (--stress N for another number of runs)
#   tools/test.sh --no-windows   without the Windows stage (the programs cross-built for
#                            Windows and tested under wine, tools/windows/test-stage.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

stress=0
windows=1
while (($#)); do
  case $1 in
    --no-windows) windows=0 ;;
    --stress)
      stress=20
      if [[ ${2:-} =~ ^[0-9]+$ ]]; then
        stress=$2
        shift
      fi
      ;;
    -h | --help)
      sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "usage: tools/test.sh [--stress [N]] [--no-windows]" >&2
      exit 2
      ;;
  esac
  shift
done

suite_started=$SECONDS
bash tools/setup-debian.sh

# The free space on the disk of the checkout, in MiB. A clean clone's whole suite leaves 4.6 GB
# of build trees beside it (docs/testing.md); a disk that fills fails the builds with
# errors of its own, so the summary says so in words.
free_mib() { df -Pm . 2>/dev/null | awk 'NR == 2 { print $4 }' || true; }
needed_mib=7000
free_at_start=$(free_mib)
if [[ $free_at_start =~ ^[0-9]+$ ]] && ((free_at_start < needed_mib)); then
  echo "warning: $free_at_start MiB free on the disk of $PWD; the whole suite may need" \
    "$needed_mib MiB for its build trees" >&2
fi

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

if ((stress)); then
  echo "== normal build"
  bash tools/build.sh build -DKT7604_TESTS=ON -DKT7604_BENCH=ON -DKT7604_SANITIZE=OFF
  cores=0,1
  echo "== stress: the suite $stress times on cores $cores, stress-ng busy on both"
  taskset -c "$cores" stress-ng --cpu 2 --timeout 0 --quiet &
  hog=$!
  trap 'kill "$hog" 2>/dev/null; wait "$hog" 2>/dev/null || true' EXIT
  passed=0
  started=$SECONDS
  for ((run = 1; run <= stress; run++)); do
    from=$SECONDS
    if taskset -c "$cores" ctest --test-dir build --output-on-failure --parallel 2 \
      --timeout 300 >"build/stress-run-$run.log" 2>&1; then
      passed=$((passed + 1))
      echo "run $run: passed ($((SECONDS - from)) s)"
    else
      echo "run $run: FAILED ($((SECONDS - from)) s); build/stress-run-$run.log:"
      grep -E "Failed|\*\*\*|Timeout" "build/stress-run-$run.log" | head -20 || true
    fi
  done
  echo "== stress: $passed of $stress runs passed in $((SECONDS - started)) s," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg)"
  ((passed == stress))
  exit
fi

# From here each stage runs to its end whatever the one before gave, and the summary at the
# end has one line per stage: what passed and failed in it, and how long it took.
logs=build/test-stages
mkdir -p "$logs"
summary=()
failed=0

duration() {
  local s=$1
  if ((s >= 60)); then printf '%d min %02d s' $((s / 60)) $((s % 60)); else printf '%d s' "$s"; fi
}

# The counts a ctest run printed: "2016 passed, 0 failed".
ctest_counts() {
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n1 || true)
  if [[ -z $line ]]; then
    echo "no tests ran (the build failed?)"
    return
  fi
  local total failures
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  failures=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
  echo "$((total - failures)) passed, $failures failed"
}

# stage NAME LOG COUNTS COMMAND...: runs COMMAND with its output on the terminal and in LOG,
# then notes NAME, what COUNTS (a function given LOG) reads from it, and the time.
stage() {
  local name=$1 log=$logs/$2 counts=$3
  shift 3
  local from=$SECONDS status=0
  "$@" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
  local verdict="passed"
  ((status == 0)) || { verdict="FAILED"; failed=$((failed + 1)); }
  summary+=("$(printf '%-32s %-8s %-44s %s' "$name" "$verdict" "$("$counts" "$log")" \
    "$(duration $((SECONDS - from)))")")
}

normal_tests() {
  bash tools/build.sh build -DKT7604_TESTS=ON -DKT7604_BENCH=ON -DKT7604_SANITIZE=OFF &&
    ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 300
}

package_checks() {
  bash tests/packaging/package_test.sh build-package
}
package_counts() {
  echo "$(grep -c '^ok: ' "$1" || true) passed, $(grep -c '^FAIL: ' "$1" || true) failed"
}

asan_tests() {
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
  bash tools/build.sh build-asan -DKT7604_SANITIZE=ON -DKT7604_TESTS=ON -DKT7604_BENCH=OFF &&
    ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 600
}

windows_tests() {
  bash tools/windows/test-stage.sh
}
windows_counts() {
  tail -n1 "$1" | sed -E 's/^windows: //; s/; logs in .*//'
}

fuzz_targets() {
  bash tools/fuzz.sh 20
}
fuzz_counts() {
  local targets crashed
  targets=$(grep -c '^-- fuzz_' "$1" || true)
  crashed=$(grep -c '^==[0-9]*==ERROR\|^SUMMARY: \|deadly signal' "$1" || true)
  if grep -q '^fuzz: no crash' "$1"; then
    echo "$targets targets for 20 s each: no crash"
  else
    echo "$targets targets for 20 s each: $crashed reports"
  fi
}

echo "== normal build"
stage "normal build: tests" normal.log ctest_counts normal_tests

echo "== Debian package: built, checked by lintian, unpacked and run"
stage "Debian package: checks" package.log package_counts package_checks

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
stage "ASan + UBSan build: tests" asan.log ctest_counts asan_tests

if ((windows)); then
  echo "== Windows: the programs cross-built, tested under wine"
  stage "Windows (wine): tests" windows.log windows_counts windows_tests
fi

if [[ -x tools/fuzz.sh ]]; then
  echo "== fuzz targets (bounded)"
  stage "fuzz targets" fuzz.log fuzz_counts fuzz_targets
fi

# The tests that failed, by stage, so that the end of the output names them.
failed_tests() {
  local log lines
  for log in "$logs"/normal.log "$logs"/asan.log "$logs"/windows.log; do
    [[ -f $log ]] || continue
    lines=$(grep -E 'Test +#[0-9]+: .*\*\*\*' "$log" | sed -E 's/^ *[0-9]+\/[0-9]+ //' || true)
    [[ -z $lines ]] || printf 'failed in %s:\n%s\n' "$(basename "$log" .log)" "$lines"
  done
}

# A disk that filled up, said in words: the builds' own errors say it in many ways.
disk_note() {
  if grep -lq 'No space left on device' "$logs"/*.log build-windows/test-logs/*.log 2>/dev/null; then
    echo "the disk filled up: $free_at_start MiB were free at the start, $(free_mib) MiB at" \
      "the end; the whole suite needs about $needed_mib MiB"
  fi
}

echo "== summary (logs in $logs/)"
failed_tests
disk_note
printf '%s\n' "${summary[@]}"
echo "total: $(duration $((SECONDS - suite_started)))$( ((failed)) && echo ", $failed stage(s) FAILED" || echo ", every stage passed")"
((failed == 0))
