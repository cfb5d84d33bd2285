#!/usr/bin/env bash
# The whole suite: installs what is missing, then builds and tests twice, a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build, checks the Debian package once (between
# the two), then runs each fuzz target briefly.
#
#   tools/test.sh            the whole suite
#   tools/test.sh --stress   the normal build's suite 20 times in a row on two cores (0 and 1)
#                            with stress-ng keeping both busy beside it; passes only if every
#                            run passes (--stress N for another number of runs)
set -euo pipefail
cd "$(dirname "$0")/.."

stress=0
while (($#)); do
  case $1 in
    --stress)
      stress=20
      if [[ ${2:-} =~ ^[0-9]+$ ]]; then
        stress=$2
        shift
      fi
      ;;
    -h | --help)
      sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "usage: tools/test.sh [--stress [N]]" >&2
      exit 2
      ;;
  esac
  shift
done

bash tools/setup-debian.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== normal build"
bash tools/build.sh build -DKT7604_TESTS=ON -DKT7604_BENCH=ON -DKT7604_SANITIZE=OFF

if ((stress)); then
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

ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 300

echo "== Debian package: built, checked by lintian, unpacked and run"
bash tests/packaging/package_test.sh build-package

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
bash tools/build.sh build-asan -DKT7604_SANITIZE=ON -DKT7604_TESTS=ON -DKT7604_BENCH=OFF
ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 600

if [[ -x tools/fuzz.sh ]]; then
  echo "== fuzz targets (bounded)"
  bash tools/fuzz.sh 20
fi
