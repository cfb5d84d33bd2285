#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the tool need, if missing.
# Runs as root (or through sudo when it is available).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev
  fonts-noto-cjk fonts-dejavu-core
  mbpoll libmodbus-dev python3-pymodbus python3-serial-asyncio hyperfine socat
  clang libclang-rt-14-dev
  xvfb xauth
  qt6-serialbus-dev libcli11-dev nlohmann-json3-dev libtomlplusplus-dev
  libmosquitto-dev mosquitto mosquitto-clients zlib1g-dev libqcustomplot-dev openssl
  stress-ng util-linux systemd
  dpkg-dev lintian desktop-file-utils appstream help2man librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
