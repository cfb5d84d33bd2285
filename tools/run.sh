#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool on the built-in simulated sensor:
# kt7604-sim serves a pseudo-terminal, the port number that build/bin/comm.set names is mapped
# to it with KT7604_COM<N>, and the simulator stops when the window closes.
#   tools/run.sh                  on the desktop's display
#   tools/run.sh --xvfb           under a virtual X server (no display needed): it says which
#                                 DISPLAY the window is on and how to take a picture of it
#   tools/run.sh --screenshot F   a picture of the window after one query into F (PNG), then
#                                 stop; with --xvfb or without a display, under Xvfb
# Extra arguments after the options go to kt7604-sim (for example --log or --drop-every 5).
set -euo pipefail
cd "$(dirname "$0")/.."
xvfb=0
screenshot=
while (($#)); do
  case $1 in
    --xvfb) xvfb=1 ;;
    --screenshot)
      [[ -n ${2:-} ]] || { echo "tools/run.sh: --screenshot needs a file name" >&2; exit 2; }
      screenshot=$(realpath -m "$2")
      shift
      ;;
    *) break ;;
  esac
  shift
done
bash tools/setup-debian.sh
bash tools/build.sh build -DKT7604_TESTS=OFF -DKT7604_BENCH=OFF

if [[ ! -x build/bin/kt7604 ]]; then
  echo "built the Qt-free libraries and the simulator; the window (build/bin/kt7604) is not part of this build yet"
  exit 0
fi

no_display=0
[[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]] && no_display=1
if [[ -n $screenshot ]] && ((no_display)); then
  xvfb=1
fi
if ((!xvfb)) && ((no_display)); then
  cat <<'MSG'
There is no display here. Run this on a desktop session, or:
  tools/run.sh --xvfb                      the window on a virtual display (Xvfb); it says
                                           which DISPLAY and how to look at it
  tools/run.sh --screenshot window.png     a picture of the window after one query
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

if [[ -n $screenshot ]]; then
  # The window after one query of the simulator, written once the reply is shown.
  if ((xvfb)); then
    xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/kt7604 --picture-query "$screenshot"
  else
    build/bin/kt7604 --picture-query "$screenshot"
  fi
  echo "wrote $screenshot"
elif ((xvfb)); then
  # xvfb-run picks a free display number; the window says which once it runs there.
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    cat <<MSG
The window runs on the virtual display DISPLAY=$DISPLAY (Xvfb, 1280x1024): nothing shows on
this screen. To see it, stop here (Ctrl+C) and run
  tools/run.sh --screenshot window.png    (a picture of the window after one query)
or, while it runs, point an X tool at the display from another terminal, for example
  DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY xwd -root -silent > window.xwd    (x11-apps)
Ctrl+C ends the window and the simulator.
MSG
    exec build/bin/kt7604'
else
  build/bin/kt7604
fi
