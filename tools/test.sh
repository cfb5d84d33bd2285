#!/usr/bin/env bash
# The whole suite: installs what is missing, then builds and tests twice, a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build, checks the Debian package once (between
# the two), then runs each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== normal build"
bash tools/build.sh build -DKT7604_TESTS=ON -DKT7604_BENCH=ON -DKT7604_SANITIZE=OFF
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
