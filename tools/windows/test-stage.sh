#!/usr/bin/env bash
# The Windows stage of the suite: builds the Windows programs (tools/windows.sh), then, in a
# fresh wine prefix, runs the Windows unit tests under wine and the end-to-end tests that set
# the Windows programs beside the Linux ones (tests/windows/, built in build-wine, a Linux
# tree of its own so that the normal build never holds wine's tests). Wine's output goes to
# files: a pipe can keep a reader waiting for wine's background services, so the server and
# those services are started first, with files for their output.
#
#   tools/windows/test-stage.sh
#
# The last line says what passed and failed.
set -euo pipefail
cd "$(dirname "$0")/../.."
linux_build=build-wine
logs=$PWD/build-windows/test-logs
mkdir -p build-windows
rm -rf "$logs"
mkdir -p "$logs"

bash tools/windows.sh >"$logs/windows.sh.log" 2>&1 || {
  tail -30 "$logs/windows.sh.log"
  echo "windows: the build failed ($logs/windows.sh.log)"
  exit 1
}
grep '^windows:' "$logs/windows.sh.log" || true

export WINEPREFIX=$PWD/build-windows/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineserver -p >"$logs/wineserver.out" 2>&1 </dev/null
wineboot -i >"$logs/wineboot.out" 2>"$logs/wineboot.err" </dev/null

failed=0
unit=$(ctest --test-dir build-windows --timeout 300 --output-on-failure --parallel 4 \
  >"$logs/unit.log" 2>&1 && echo passed || echo FAILED)
[[ $unit == passed ]] || failed=1
unit_counts=$(grep -E 'tests passed' "$logs/unit.log" | tail -1)

cmake -S . -B "$linux_build" -G Ninja -DKT7604_TESTS=ON -DKT7604_BENCH=OFF \
  -DKT7604_WINDOWS_BUILD="$PWD/build-windows" >"$logs/linux-configure.log" 2>&1
cmake --build "$linux_build" --target wine_e2e_tests kt7604 kt7604ctl kt7604-sim \
  --parallel "$(nproc)" >"$logs/linux-build.log" 2>&1 || {
  tail -30 "$logs/linux-build.log"
  echo "windows: the Linux side of the wine tests did not build ($logs/linux-build.log)"
  exit 1
}
e2e=$(ctest --test-dir "$linux_build" -L windows --timeout 600 --output-on-failure --parallel 4 \
  >"$logs/e2e.log" 2>&1 && echo passed || echo FAILED)
[[ $e2e == passed ]] || failed=1
e2e_counts=$(grep -E 'tests passed' "$logs/e2e.log" | tail -1)
wineserver -k >/dev/null 2>&1 || true

if ((failed)); then
  grep -hE "\*\*\*|Failed|FAILED" "$logs/unit.log" "$logs/e2e.log" | head -30 || true
fi
echo "windows: unit tests under wine $unit ($unit_counts), end to end $e2e ($e2e_counts); logs in $logs"
exit $failed
