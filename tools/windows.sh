#!/usr/bin/env bash
# The Windows programs, built on Debian: installs the cross toolchain, wine and NSIS if missing,
# builds the Windows side of the libraries from Debian's own sources once (tools/windows/deps.sh,
# cached outside the checkout), then kt7604.exe, kt7604ctl.exe and kt7604-sim.exe, the installer
# and the portable zip:
#
#   build-windows/bin/kt7604.exe, kt7604ctl.exe, kt7604-sim.exe
#   build-windows/kt7604-<version>-setup.exe
#   build-windows/kt7604-<version>-windows-x64.zip
#
#   tools/windows.sh              all of it
#   tools/windows.sh --no-tests   without the Windows unit tests
#
# KT7604_WINDOWS_CACHE (default /var/cache/kt7604-windows) holds the libraries; KT7604_WINDOWS_JOBS
# the parallel jobs of their build.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

tests=ON
while (($#)); do
  case $1 in
    --no-tests) tests=OFF ;;
    -h | --help)
      sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *)
      echo "usage: tools/windows.sh [--no-tests]" >&2
      exit 2
      ;;
  esac
  shift
done

started=$SECONDS
# The same share of the machine as the libraries' build (tools/windows/deps.sh).
jobs=${KT7604_WINDOWS_JOBS:-$(($(nproc) / 2 > 8 ? 8 : ($(nproc) / 2 < 1 ? 1 : $(nproc) / 2)))}
bash tools/setup-debian.sh
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 nsis zip dpkg-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

prefix=$(bash tools/windows/deps.sh | tail -1)
deps_done=$SECONDS

build=build-windows
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DKT7604_WINDOWS_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DQT_HOST_PATH=/usr \
  -DCMAKE_BUILD_TYPE=Release -DKT7604_TESTS=$tests -DKT7604_BENCH=OFF >"$build/configure.log" 2>&1 || {
  tail -30 "$build/configure.log" >&2
  exit 1
}
nice -n 5 cmake --build "$build" --parallel "$jobs"

bash tools/windows/package.sh "$build" "$prefix"
echo "windows: libraries $((deps_done - started)) s, programs and packages $((SECONDS - deps_done)) s"
