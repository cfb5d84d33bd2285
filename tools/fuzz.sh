#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under ASan + UBSan and runs each one for the given
# number of seconds (default 60): tools/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash tools/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DKT7604_FUZZ=ON -DKT7604_QT=OFF \
  -DKT7604_TESTS=OFF -DKT7604_BENCH=OFF -DKT7604_SANITIZE=ON \
  "-DCMAKE_CXX_FLAGS=-D_GLIBCXX_SANITIZE_VECTOR -D_GLIBCXX_ASSERTIONS"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in build-fuzz/fuzz/fuzz_*; do
  [[ -x $target ]] || continue
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  echo "-- $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -print_final_stats=1 "$corpus" \
      >"build-fuzz/$name.log" 2>&1; then
    status=1
    tail -40 "build-fuzz/$name.log"
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "build-fuzz/$name.log" || true
done
if ((status)); then
  echo "fuzz: FAILED"
  exit 1
fi
echo "fuzz: no crash, no sanitizer report"
