#!/usr/bin/env bash
# kt7604ctl read from process start to exit against mbpoll -1 reading the same registers
# (0..4 of station 1) from the same simulator, with hyperfine: three rounds, each timing both
# commands 40 times, and the ratio kt7604ctl / mbpoll of each round's means. With `tcp` the
# simulator listens as a Modbus TCP gateway on 127.0.0.1 and both read it over Modbus TCP
# (kt7604ctl -p tcp://127.0.0.1:PORT, mbpoll -m tcp).
#
#   bench/ctl_read_vs_mbpoll.sh BIN_DIR [tcp]
set -euo pipefail
bin=${1:?usage: ctl_read_vs_mbpoll.sh BIN_DIR [tcp]}
way=${2:-serial}
work=$(mktemp -d)
if [[ $way == tcp ]]; then
  "$bin/kt7604-sim" --listen tcp://127.0.0.1:0 >"$work/sim.out" 2>/dev/null &
else
  "$bin/kt7604-sim" --link "$work/line" >"$work/sim.out" 2>/dev/null &
fi
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [[ -s $work/sim.out ]] && break; sleep 0.05; done
if [[ $way == tcp ]]; then
  address=$(head -1 "$work/sim.out")
  ctl="$bin/kt7604ctl -p $address read"
  mbpoll="mbpoll -m tcp -p ${address##*:} -a 1 -r 0 -0 -c 5 -1 -q 127.0.0.1"
else
  ctl="$bin/kt7604ctl -p $work/line read"
  mbpoll="mbpoll -m rtu -b 9600 -P none -a 1 -r 0 -0 -c 5 -1 -q $work/line"
fi
for round in 1 2 3; do
  hyperfine -N --warmup 5 --runs 40 --export-json "$work/r$round.json" "$ctl" "$mbpoll" >/dev/null 2>&1
  python3 - "$work/r$round.json" "$round" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
ctl, mb = r[0], r[1]
print(f"round {sys.argv[2]}: kt7604ctl read {ctl['mean']*1e3:.1f} ms (median {ctl['median']*1e3:.1f}), "
      f"mbpoll -1 {mb['mean']*1e3:.1f} ms (median {mb['median']*1e3:.1f}), "
      f"ratio of means {ctl['mean']/mb['mean']:.2f}, of medians {ctl['median']/mb['median']:.2f}")
PY
done
