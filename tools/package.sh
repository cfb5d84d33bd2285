#!/usr/bin/env bash
# Builds the Debian package of every program in this tree:
#   tools/package.sh [BUILD_DIR]      (default build-package)
# The last line printed is the path of the .deb; install it with apt install ./that.deb.
# Built with Debian's own hardening flags (dpkg-buildflags, hardening=+all) for /usr.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-package}
bash tools/setup-debian.sh >&2

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DKT7604_TESTS=OFF -DKT7604_BENCH=OFF -DKT7604_SANITIZE=OFF \
  "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >&2
cmake --build "$dir" --parallel "$(nproc)" >&2
rm -f "$dir"/kt7604_*.deb
(cd "$dir" && cpack -G DEB >&2)
deb=$(ls "$dir"/kt7604_*.deb)
echo "$deb"
