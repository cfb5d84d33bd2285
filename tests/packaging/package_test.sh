#!/usr/bin/env bash
# The Debian package as a user gets it: builds it with tools/package.sh, checks it with
# lintian (no errors; overrides, each with its reason, are in packaging/lintian-overrides),
# unpacks it with dpkg-deb -x into a temporary root and runs the programs from there:
# --version of each, the manual page of each, the desktop entry and the AppStream metainfo
# through their validators, the icon sizes, then the simulator and one measurement query
# through the window (offscreen) as an unprivileged user, who finds the system default
# settings, then the user's own, and gets the dialout hint for a device that is not his;
# kt7604ctl's read the same way, by comm.set and by path, and its port status with the hint.
#   tests/packaging/package_test.sh [BUILD_DIR]     (default build-package)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-package}

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

deb=$(bash tools/package.sh "$build" | tail -n1)
[[ -f $deb ]] || { echo "FAIL: tools/package.sh made no package"; exit 1; }
echo "package: $deb"

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [[ -n $sim_pid ]]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

# lintian: errors fail, everything else is shown.
if lintian --fail-on error "$deb" \
    >"$work/lintian.txt" 2>&1; then
  pass "lintian: no errors"
else
  fail "lintian found errors"
fi
grep -v '^running with root privileges' "$work/lintian.txt" || true

# The description tells of every program the package installs.
description=$(dpkg-deb -f "$deb" Description)
for program in kt7604 kt7604ctl kt7604-bridge kt7604-sim; do
  if grep -qw -- "$program" <<<"$description"; then
    pass "description names $program"
  else
    fail "the package's description does not name $program"
  fi
done

root=$work/root
mkdir -p "$root"
dpkg-deb -x "$deb" "$root"

# The version: the top CMakeLists.txt's, which the package and every program must carry.
version=$(sed -n 's/^project(kt7604 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version is not $version"
grep -q 'fonts-noto-cjk' <<<"$(dpkg-deb -f "$deb" Depends)" || fail "no dependency on fonts-noto-cjk"

programs=()
for program in "$root"/usr/bin/*; do
  programs+=("$(basename "$program")")
done
for expected in kt7604 kt7604-sim kt7604ctl kt7604-bridge; do
  [[ -x $root/usr/bin/$expected ]] || fail "$expected is not installed in /usr/bin"
done
for name in "${programs[@]}"; do
  # No display and no platform chosen: --version must not need a window.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 \
    "$root/usr/bin/$name" --version 2>&1) || fail "$name --version failed: $out"
  [[ $out == "$name $version" ]] && pass "$name --version: $out" ||
    fail "$name --version printed '$out', not '$name $version'"
  page=$(ls "$root"/usr/share/man/man[18]/"$name".[18].gz 2>/dev/null | head -n1)
  if [[ -z $page ]]; then
    fail "$name has no manual page"
  else
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
      "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] && pass "manual page of $name" || fail "man warns on $page: $warnings"
  fi
done

# Desktop entry, metainfo and icon.
desktop=$(ls "$root"/usr/share/applications/*.desktop)
id=$(basename "$desktop" .desktop)
desktop-file-validate "$desktop" && pass "desktop-file-validate $id.desktop" ||
  fail "desktop-file-validate $desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" &&
  pass "appstreamcli validate --no-net" || fail "appstreamcli validate $id.metainfo.xml"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[[ -x $root/usr/bin/${exec_line%% *} ]] || fail "the desktop entry runs '$exec_line', not installed"
grep -qx 'Terminal=false' "$desktop" || fail "the desktop entry is not Terminal=false"
grep -q '^Name\[zh_CN\]=' "$desktop" || fail "the desktop entry has no Chinese name"
[[ $(sed -n 's/^Icon=//p' "$desktop") == "$id" ]] || fail "the desktop entry's icon is not $id"
[[ -f $root/usr/share/icons/hicolor/scalable/apps/$id.svg ]] || fail "no scalable icon"
for png in "$root"/usr/share/icons/hicolor/*x*/apps/"$id".png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  drawn=$(python3 -c 'import struct,sys
d=open(sys.argv[1],"rb").read(24)
assert d[:8]==b"\x89PNG\r\n\x1a\n"
print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png") || drawn=none
  [[ $drawn == "$size" ]] || fail "icon $png is $drawn, not $size"
done
pass "icons: $(ls -d "$root"/usr/share/icons/hicolor/*/apps | wc -l) sizes"
[[ -f $root/usr/share/doc/kt7604/copyright ]] || fail "no copyright file"
grep -q '^License: GPL-3+' "$root/usr/share/doc/kt7604/copyright" || fail "copyright names no GPL-3+"
[[ -f $root/etc/kt7604/comm.set ]] || fail "no system default /etc/kt7604/comm.set"

# The bridge's service as Debian expects it: systemd reloaded after installation and removal,
# the service stopped before removal or upgrade, its state gone on purge, and its unit
# exposed little (systemd-analyze security, offline) with the devices it needs.
control=$work/control
dpkg-deb -e "$deb" "$control"
for script in postinst prerm postrm; do
  if [[ -x $control/$script ]] && sh -n "$control/$script"; then
    pass "maintainer script $script"
  else
    fail "no runnable maintainer script $script"
  fi
done
grep -q 'daemon-reload' "$control/postinst" || fail "postinst does not reload systemd"
grep -Eq '(systemctl|deb-systemd-helper) .*enable' "$control/postinst" &&
  fail "postinst enables the service before it is configured"
grep -q 'stop kt7604-bridge.service' "$control/prerm" || fail "prerm does not stop the bridge"
grep -q '/var/lib/private/kt7604-bridge' "$control/postrm" || fail "postrm leaves the state on purge"
unit=$root/lib/systemd/system/kt7604-bridge.service
[[ -f $unit ]] || unit=$root/usr/lib/systemd/system/kt7604-bridge.service
exposure=$(systemd-analyze security --offline=true "$unit" 2>&1 | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
if [[ -n $exposure ]] && awk "BEGIN{exit !($exposure <= 2.0)}"; then
  pass "unit exposure $exposure"
else
  fail "unit exposure is '${exposure}', above 2.0"
fi

# The programs at work, run as a user without privileges, whose configuration directory is
# empty at first and who cannot write the program directory.
home=$work/home
mkdir -p "$home"
as_user=()
if [[ $(id -u) -eq 0 ]]; then
  chown 65534:65534 "$home"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
user_env=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/.config"
  XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen)

"${as_user[@]}" "${user_env[@]}" "$root/usr/bin/kt7604-sim" --link "$home/tty" >"$home/sim.out" &
sim_pid=$!
for _ in $(seq 200); do
  [[ -s $home/sim.out ]] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.05
done
[[ -s $home/sim.out ]] || { fail "the unpacked kt7604-sim did not start"; exit 1; }

query() {  # query PORT: the window's one query with port PORT on the simulator
  "${as_user[@]}" "${user_env[@]}" "KT7604_COM$1=$home/tty" timeout 30 \
    "$root/usr/bin/kt7604" --query-once 2>"$work/query.err"
}
ctl_read() {  # ctl_read PORT: kt7604ctl read without --port, port PORT on the simulator
  "${as_user[@]}" "${user_env[@]}" "KT7604_COM$1=$home/tty" timeout 30 \
    "$root/usr/bin/kt7604ctl" -f csv read 2>"$work/ctl.err"
}
values='^values( -?[0-9]+(\.[0-9]+)?){5}$'
reading='^time,station,illuminance_lx,co2_ppm,temperature_c,humidity_rh,pressure_hpa
[-0-9T:.+]+,1(,[0-9]+){5}$'
default_port=$(tr -d '\r' <"$root/etc/kt7604/comm.set" | cut -d, -f1)
if out=$(query "$default_port") && [[ $out =~ $values ]]; then
  pass "query through the window on COM$default_port, the system default: $out"
else
  fail "query on the system default's COM$default_port: '$out' $(cat "$work/query.err")"
fi
if out=$(ctl_read "$default_port") && [[ $out =~ $reading ]]; then
  pass "kt7604ctl read on COM$default_port, the system default: $(tail -n1 <<<"$out")"
else
  fail "kt7604ctl read on the system default's COM$default_port: '$out' $(cat "$work/ctl.err")"
fi
# The user's own file comes first.
"${as_user[@]}" mkdir -p "$home/.config/kt7604"
printf '7,9600\r\n' | "${as_user[@]}" tee "$home/.config/kt7604/comm.set" >/dev/null
if out=$(query 7) && [[ $out =~ $values ]]; then
  pass "query through the window on COM7, the user's settings: $out"
else
  fail "query on the user's COM7: '$out' $(cat "$work/query.err")"
fi
if out=$(ctl_read 7) && [[ $out =~ $reading ]]; then
  pass "kt7604ctl read on COM7, the user's settings: $(tail -n1 <<<"$out")"
else
  fail "kt7604ctl read on the user's COM7: '$out' $(cat "$work/ctl.err")"
fi
[[ ! -e $root/usr/bin/comm.set ]] || fail "the window wrote comm.set beside the program"
if out=$("${as_user[@]}" "${user_env[@]}" timeout 30 "$root/usr/bin/kt7604ctl" \
    --port "$home/tty" read 2>"$work/ctl.err") && [[ -n $out ]]; then
  pass "kt7604ctl read on the simulator by path: $(tr '\n' ' ' <<<"$out")"
else
  fail "kt7604ctl read on the simulator by path: '$out' $(cat "$work/ctl.err")"
fi

# A device of the group dialout that the user is not in: the window's message and the hint.
if [[ $(id -u) -eq 0 ]] && getent group dialout >/dev/null; then
  touch "$work/ttyUSB0"
  chgrp dialout "$work/ttyUSB0"
  chmod 660 "$work/ttyUSB0"
  "${as_user[@]}" "${user_env[@]}" KT7604_COM7="$work/ttyUSB0" timeout 30 \
    "$root/usr/bin/kt7604" --query-once >/dev/null 2>"$work/hint.err" || true
  if grep -q "^kt7604: no permission to open $work/ttyUSB0: .*sudo usermod -aG dialout" \
      "$work/hint.err"; then
    pass "dialout hint: $(grep '^kt7604: no permission' "$work/hint.err")"
  else
    fail "no dialout hint for a device of dialout: $(cat "$work/hint.err")"
  fi
  # kt7604ctl: the port status and the same hint in its message, wholly in each language.
  for lang in zh en; do
    if [[ $lang == zh ]]; then
      expected="没有读写权限；用 \`sudo usermod -aG dialout \$USER\` 把自己加入组 dialout"
    else
      expected="no permission to read and write it; add yourself to the group dialout"
    fi
    status=0
    "${as_user[@]}" "${user_env[@]}" timeout 30 "$root/usr/bin/kt7604ctl" --lang "$lang" \
      --port "$work/ttyUSB0" read >/dev/null 2>"$work/ctl-hint.err" || status=$?
    if [[ $status -eq 74 ]] && grep -qF -- "$work/ttyUSB0" "$work/ctl-hint.err" &&
        grep -qF -- "$expected" "$work/ctl-hint.err"; then
      pass "kt7604ctl --lang $lang: exit 74 with the dialout hint"
    else
      fail "kt7604ctl --lang $lang on a device of dialout: exit $status, $(cat "$work/ctl-hint.err")"
    fi
  done
else
  echo "skipped: the dialout hint needs root to act as another user"
fi

# The installed bridge at work, as its user: the simulator's station through mosquitto.
if command -v mosquitto >/dev/null && command -v mosquitto_sub >/dev/null; then
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  printf 'listener %s 127.0.0.1\nallow_anonymous true\n' "$port" >"$work/mosquitto.conf"
  mosquitto -c "$work/mosquitto.conf" >"$work/mosquitto.log" 2>&1 &
  broker_pid=$!
  printf '[broker]\nport = %s\nspool = false\n[[line]]\nname = "hall"\nport = "%s"\n[[line.station]]\naddress = 1\ninterval_ms = 200\n' \
    "$port" "$home/tty" >"$home/bridge.toml"
  chmod 644 "$home/bridge.toml"
  for _ in $(seq 100); do
    mosquitto_sub -p "$port" -t x -W 1 -C 1 >/dev/null 2>&1 && break
    [[ $? -eq 27 ]] && break  # timed out waiting for a message: the broker is there
    sleep 0.05
  done
  "${as_user[@]}" "${user_env[@]}" "$root/usr/bin/kt7604-bridge" --config "$home/bridge.toml" \
    2>"$work/bridge.err" &
  bridge_pid=$!
  state=$(mosquitto_sub -p "$port" -t 'kt7604/hall/1/state' -C 1 -W 20 2>/dev/null || true)
  kill "$bridge_pid" 2>/dev/null || true
  wait "$bridge_pid" 2>/dev/null || true
  kill "$broker_pid" 2>/dev/null || true
  wait "$broker_pid" 2>/dev/null || true
  if grep -q '"co2_ppm"' <<<"$state"; then
    pass "installed kt7604-bridge publishes through mosquitto: $state"
  else
    fail "the installed bridge published nothing: $(cat "$work/bridge.err")"
  fi
fi

if ((failures)); then
  echo "package: $failures FAILED"
  exit 1
fi
echo "package: all checks passed"
