#!/usr/bin/env bash
# Renders the window, as it opens on the simulated sensor, to a PNG (default docs/window.png).
# Needs no display: Qt's offscreen platform draws it.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/window.png}
bash tools/setup-debian.sh
bash tools/build.sh build -DKT7604_TESTS=OFF -DKT7604_BENCH=OFF
workdir=$(mktemp -d)
build/bin/kt7604-sim >"$workdir/sim.out" &
sim_pid=$!
trap 'kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null; rm -rf "$workdir"' EXIT
for _ in $(seq 100); do [[ -s $workdir/sim.out ]] && break; sleep 0.05; done
port=$(tr -d '\r' <build/bin/comm.set | head -n1 | cut -d, -f1)
export "KT7604_COM${port}=$(head -n1 "$workdir/sim.out")"
QT_QPA_PLATFORM=offscreen build/bin/kt7604 --screenshot "$out"
echo "wrote $out"
