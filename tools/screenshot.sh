#!/usr/bin/env bash
# Renders the README's pictures on the simulated sensor: the window after one query (default
# docs/window.png) and the trend chart after a minute of 50 ms polling (default docs/trend.png).
# Needs no display: Qt's offscreen platform draws them. Takes a little over a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/window.png}
trend=${2:-docs/trend.png}
bash tools/setup-debian.sh
bash tools/build.sh build -DKT7604_TESTS=OFF -DKT7604_BENCH=OFF
workdir=$(mktemp -d)
build/bin/kt7604-sim >"$workdir/sim.out" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null; rm -rf "$workdir"' EXIT
for _ in $(seq 100); do [[ -s $workdir/sim.out ]] && break; sleep 0.05; done
port=$(tr -d '\r' <build/bin/comm.set | head -n1 | cut -d, -f1)
export "KT7604_COM${port}=$(head -n1 "$workdir/sim.out")"
QT_QPA_PLATFORM=offscreen build/bin/kt7604 --picture-query "$out" --picture-trend "$trend"
echo "wrote $out and $trend"
