#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool on the built-in simulated sensor:
# kt7604-sim serves a pseudo-terminal, the port number that build/bin/comm.set names is mapped
# to it with KT7604_COM<N>, and the simulator stops when the window closes.
#   tools/run.sh           on the desktop's display
#   tools/run.sh --xvfb    under a virtual X server (no display needed; nothing to see)
# Extra arguments after the options go to kt7604-sim (for example --log or --drop-every 5).
set -euo pipefail
cd "$(dirname "$0")/.."
xvfb=0
if [[ ${1:-} == --xvfb ]]; then
  xvfb=1
  shift
fi
bash tools/setup-debian.sh
bash tools/build.sh build -DKT7604_TESTS=OFF -DKT7604_BENCH=OFF

if [[ ! -x build/bin/kt7604 ]]; then
  echo "built the Qt-free libraries and the simulator; the window (build/bin/kt7604) is not part of this build yet"
  exit 0
fi

if ((!xvfb)) && [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  cat <<'MSG'
There is no display here. Run this on a desktop session, or:
  tools/run.sh --xvfb                                   (runs it under Xvfb, invisible)
  QT_QPA_PLATFORM=offscreen build/bin/kt7604 --screenshot window.png   (renders the window)
MSG
  exit 1
fi

workdir=$(mktemp -d)
sim_pid=
cleanup() {
  if [[ -n $sim_pid ]]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT INT TERM

build/bin/kt7604-sim --link "$workdir/tty" "$@" >"$workdir/sim.out" &
sim_pid=$!
for _ in $(seq 100); do
  [[ -s $workdir/sim.out ]] && break
  kill -0 "$sim_pid" 2>/dev/null || { echo "kt7604-sim did not start"; exit 1; }
  sleep 0.05
done
device=$(head -n1 "$workdir/sim.out")

# The port that comm.set names (its first number) is the one the tool opens at start-up.
port=$(tr -d '\r' <build/bin/comm.set | head -n1 | cut -d, -f1)
[[ $port =~ ^[0-9]+$ ]] || port=1
export "KT7604_COM${port}=$device"
echo "simulated sensor on $device, mapped to COM$port"

if ((xvfb)); then
  xvfb-run -a build/bin/kt7604
else
  build/bin/kt7604
fi
