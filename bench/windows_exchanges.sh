#!/usr/bin/env bash
# kt7604ctl.exe under wine beside the Linux kt7604ctl, back-to-back exchanges with the same
# Linux simulator: over Modbus TCP (tcp://), and over a serial line (the simulator's
# pseudo-terminal, which the wine prefix maps to a COM port for the Windows program). Each
# program polls 200 and then 2200 times; the difference of the two wall times over 2000
# exchanges leaves the start-up out (wine's is most of a second). The medians of the round
# trips are kt7604ctl's own statistics of the longer run.
#
#   bench/windows_exchanges.sh [WINDOWS-BUILD] [LINUX-BUILD]   (build-windows, build)
set -euo pipefail
cd "$(dirname "$0")/.."
windows_build=${1:-build-windows}
linux_build=${2:-build}
portable=$(find "$windows_build/package" -maxdepth 1 -type d -name '*-windows-x64' | head -1)
[[ -n $portable ]] || { echo "no portable folder under $windows_build/package: run tools/windows.sh" >&2; exit 1; }
ctl_exe=$portable/kt7604ctl.exe
ctl=$linux_build/bin/kt7604ctl
sim=$linux_build/bin/kt7604-sim
work=$(mktemp -d)
export WINEPREFIX=${WINEPREFIX:-$work/prefix} WINEDEBUG=-all
trap 'kill $(jobs -p) 2>/dev/null || true; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
[[ -d $WINEPREFIX/dosdevices ]] || wineboot -i >"$work/wineboot.log" 2>&1 </dev/null

now() { date +%s%N; }
# run PROGRAM PORT COUNT: wall nanoseconds; the statistics line in $work/stats
run() {
  local from
  from=$(now)
  "${@:1:$#-2}" -p "${@: -2:1}" -f json poll --interval 0 --count "${@: -1}" \
    >"$work/out" 2>"$work/stats" </dev/null
  echo $(($(now) - from))
}
measure() { # measure LABEL PORT PROGRAM...: one line of the table
  local label=$1 port=$2
  shift 2
  run "$@" "$port" 200 >/dev/null # the first start of a prefix warms it
  local short long
  short=$(run "$@" "$port" 200)
  long=$(run "$@" "$port" 2200)
  local median
  median=$(grep -o '"median":[0-9.]*' "$work/stats" | tail -1 | cut -d: -f2)
  awk -v l="$label" -v s="$short" -v g="$long" -v m="$median" \
    'BEGIN { printf "%-44s %8.0f exchanges/s   median round trip %.3f ms\n", l, 2000 / ((g - s) / 1e9), m }'
}

"$sim" --listen tcp://127.0.0.1:0 >"$work/tcp.out" 2>/dev/null &
"$sim" >"$work/pty.out" 2>/dev/null &
for _ in $(seq 100); do [[ -s $work/tcp.out && -s $work/pty.out ]] && break; sleep 0.05; done
tcp=$(head -1 "$work/tcp.out")
pty=$(head -1 "$work/pty.out")
ln -sfn "$pty" "$WINEPREFIX/dosdevices/com40"

echo "kt7604ctl poll --interval 0, the Linux simulator; $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
measure "Linux kt7604ctl, tcp://" "$tcp" "$ctl"
measure "kt7604ctl.exe under wine, tcp://" "$tcp" wine "$ctl_exe"
measure "Linux kt7604ctl, pseudo-terminal" "$pty" "$ctl"
measure "kt7604ctl.exe under wine, COM40 = the pty" COM40 wine "$ctl_exe"
