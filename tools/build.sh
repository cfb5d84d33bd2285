#!/usr/bin/env bash
# Configures and builds one build tree: tools/build.sh DIR [cmake options...]
# Jobs: KT7604_JOBS if set, else one per core but no more than the memory available holds
# (about 1 GiB per compiler of the Qt and test sources), so that several builds side by side
# slow down instead of having compilers killed for memory.
set -euo pipefail
dir=$1
shift
jobs=${KT7604_JOBS:-}
if [[ -z $jobs ]]; then
  jobs=$(nproc)
  avail_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
  by_memory=$((avail_kib / (1024 * 1024)))
  ((by_memory < 2)) && by_memory=2
  ((by_memory < jobs)) && jobs=$by_memory
fi
cmake -S "$(dirname "$0")/.." -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" --parallel "$jobs"
