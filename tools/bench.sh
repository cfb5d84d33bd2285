#!/usr/bin/env bash
# Builds the benchmarks (build-bench, optimised, no tests) and runs them all, printing their
# figures. None of them passes or fails on a figure; a benchmark that cannot run ends the
# script with its error.
#
#   tools/bench.sh           about fourteen minutes: simulator latency, exchange speed against
#                            libmodbus and pymodbus, start-up, 30 s of 50 ms polling in five
#                            rounds beside an empty 50 ms timer on the instant and on a paced
#                            line, the device gone, the window's polling against the least a
#                            poll can cost (offscreen and under xvfb-run); kt7604ctl's
#                            start-up against mbpoll, back-to-back polling (on a pseudo-terminal
#                            and over Modbus TCP), a full scan and 60 s of polling once a second; the bridge with 8 to 512 stations, spool off and on; the record windows'
#                            CPU and memory
#   tools/bench.sh --soak    also 10 minutes of 50 ms polling, resident memory every 30 s
set -euo pipefail
cd "$(dirname "$0")/.."

soak=0
for arg in "$@"; do
  case $arg in
    --soak) soak=1 ;;
    -h | --help)
      sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "usage: tools/bench.sh [--soak]" >&2
      exit 2
      ;;
  esac
done

# -O3 (Release) trips a false -Wrestrict of g++ 12 in the test fakes; -O2 is what ships.
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKT7604_TESTS=OFF \
  -DKT7604_BENCH=ON -DKT7604_SANITIZE=OFF >/dev/null
cmake --build build-bench
bin=build-bench/bin

export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

echo
echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "== simulator reply latency (sim_latency)"
"$bin/sim_latency"
echo
echo "== exchange speed (exchange)"
if [[ -x $bin/exchange ]]; then
  "$bin/exchange"
else
  echo "not built: libmodbus-dev (pkg-config libmodbus) is missing; tools/setup-debian.sh installs it"
fi
echo
echo "== start-up, offscreen (startup)"
"$bin/startup" --runs 20
if command -v xvfb-run >/dev/null; then
  echo
  echo "== start-up, under xvfb-run (startup --platform xcb)"
  xvfb-run -a "$bin/startup" --runs 20 --platform xcb
fi
echo
echo "== cyclic polling at 50 ms beside an empty 50 ms timer, then the device gone (poll_cycle)"
"$bin/poll_cycle" --idle-seconds 5 --seconds 30 --rounds 5 --gone-seconds 10
echo
echo "== the same on a line paced as 9600 baud (poll_cycle --paced)"
"$bin/poll_cycle" --paced --idle-seconds 0 --seconds 30 --rounds 5 --gone-seconds 0
echo
echo "== the window's polling against the least a poll costs, on the paced line and on the instant one (poll_floor)"
"$bin/poll_floor" --seconds 20 --rounds 4
"$bin/poll_floor" --seconds 20 --rounds 4 --instant
if command -v xvfb-run >/dev/null; then
  echo
  echo "== the same under xvfb-run (QT_QPA_PLATFORM=xcb)"
  QT_QPA_PLATFORM=xcb xvfb-run -a "$bin/poll_cycle" --paced --idle-seconds 0 --seconds 30 \
    --rounds 5 --gone-seconds 0
  QT_QPA_PLATFORM=xcb xvfb-run -a "$bin/poll_floor" --seconds 20 --rounds 4
  QT_QPA_PLATFORM=xcb xvfb-run -a "$bin/poll_floor" --seconds 20 --rounds 4 --instant
fi
echo
echo "== kt7604ctl read, start to exit, against mbpoll -1 (bench/ctl_read_vs_mbpoll.sh)"
bash bench/ctl_read_vs_mbpoll.sh "$bin"
echo
echo "== the same over Modbus TCP: the simulator as a gateway on 127.0.0.1, mbpoll -m tcp"
bash bench/ctl_read_vs_mbpoll.sh "$bin" tcp
echo
echo "== kt7604ctl poll --interval 0: time beyond the silence between frames (ctl_poll_overhead)"
"$bin/ctl_poll_overhead" --exchanges 2000
"$bin/ctl_poll_overhead" --exchanges 2000 --tcp
echo
echo "== kt7604ctl scan 1..247 against its floor (ctl_scan)"
"$bin/ctl_scan"
echo
echo "== kt7604ctl poll --interval 1000, CPU over 60 s (ctl_poll_cpu)"
"$bin/ctl_poll_cpu" --seconds 60
echo
echo "== kt7604-bridge on simulated buses and mosquitto, 1 s per station (bridge_load)"
if [[ -x $bin/bridge_load ]]; then
  # Each shape without the spool and then with it, side by side.
  for shape in "8 1" "32 4" "64 8" "64 1" "512 16"; do
    read -r stations lines <<<"$shape"
    for spool in off on; do
      "$bin/bridge_load" --stations "$stations" --lines "$lines" --seconds 30 --paced \
        --spool "$spool"
    done
  done
  # The same through a 30 s broker outage, when the spool holds what the queue holds.
  for shape in "64 8" "512 16"; do
    read -r stations lines <<<"$shape"
    for spool in off on; do
      "$bin/bridge_load" --stations "$stations" --lines "$lines" --seconds 10 --outage-s 30 \
        --paced --spool "$spool"
    done
  done
  # 64 stations on 8 Modbus TCP gateways (simulators listening on 127.0.0.1), beside 64 / 8
  # on pseudo-terminals above.
  "$bin/bridge_load" --stations 64 --lines 8 --seconds 30 --network tcp
else
  echo "not built: libmosquitto-dev is missing; tools/setup-debian.sh installs it"
fi
echo
echo "== record windows: polling CPU with chart and log open / closed, memory after an hour of readings (records_cost)"
"$bin/records_cost" --rounds 3 --seconds 10 --readings 72000
if ((soak)); then
  echo
  echo "== soak: 10 minutes of 50 ms polling (poll_cycle --seconds 600 --rounds 1 --sample-every 30)"
  "$bin/poll_cycle" --idle-seconds 0 --seconds 600 --rounds 1 --timer-seconds 10 \
    --sample-every 30 --gone-seconds 0
fi
