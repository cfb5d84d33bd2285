#!/usr/bin/env bash
# Builds the Windows side of every library the programs link, from Debian's own source packages,
# into a cache outside the checkout, and prints the folder they were installed into (the
# prefix) on its last line. The prefix's name is a key of the source versions, the toolchain
# and this script, so a second run (or a fresh clone on the same machine) finds it and builds
# nothing; another key builds beside it.
#
#   tools/windows/deps.sh            cache in $KT7604_WINDOWS_CACHE or /var/cache/kt7604-windows
#   tools/windows/deps.sh --prefix   only prints the prefix the key names, built or not
#
# KT7604_WINDOWS_JOBS sets the parallel jobs (default: half the cores, at most 8); the builds run
# under nice so that they share the machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cache=${KT7604_WINDOWS_CACHE:-/var/cache/kt7604-windows}
jobs=${KT7604_WINDOWS_JOBS:-$(($(nproc) / 2 > 8 ? 8 : ($(nproc) / 2 < 1 ? 1 : $(nproc) / 2)))}
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
sources=(qt6-base qcustomplot)
mkdir -p "$cache"

log() { echo "windows deps: $*" >&2; }

# One builder at a time per cache: a second run waits for the first and then finds its result.
exec 9>"$cache/lock"
flock 9

# A private apt configuration that knows Debian's source packages of the same suite as the
# machine's binary ones, without touching /etc/apt.
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
{
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] && sed -n 's/^deb \(.*debian\/\? bookworm main.*\)/deb-src \1/p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    awk '/^URIs:/ {u=$2} /^Suites:/ {s=$2} /^$/ {if (u ~ /debian\/?$/ && s == "bookworm") print "deb-src [trusted=yes] " u " bookworm main"; u=""; s=""}
         END {if (u ~ /debian\/?$/ && s == "bookworm") print "deb-src [trusted=yes] " u " bookworm main"}' "$f"
  done
} | sort -u >"$apt_dir/sources.list"
if [[ ! -s $apt_dir/sources.list ]]; then
  echo "deb-src http://deb.debian.org/debian bookworm main" >"$apt_dir/sources.list"
fi
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir" -o "Dir::Cache::Archives=$apt_dir/archives"
  -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
if [[ -z $(find "$apt_dir/lists" -name '*Sources*' -mmin -1440 2>/dev/null | head -1) ]]; then
  log "reading Debian's source index"
  apt-get "${apt_opts[@]}" update -qq >&2
fi

source_version() {
  apt-cache "${apt_opts[@]}" showsrc "$1" | awk '/^Version:/ {print $2}' | sort -V | tail -1
}
declare -A version
for s in "${sources[@]}"; do
  version[$s]=$(source_version "$s")
  [[ -n ${version[$s]} ]] || {
    echo "windows deps: no source package $s in $apt_dir/sources.list" >&2
    exit 1
  }
done

# The key: what was built (source versions, the recipe's number, the toolchain file), with what
# (compiler, CMake, the host's Qt tools that the cross-built Qt uses). Raise the recipe's
# number with every change below that changes what gets installed.
recipe=1
key=$(
  {
    for s in "${sources[@]}"; do echo "$s ${version[$s]}"; done
    echo "recipe $recipe"
    sha256sum "$toolchain" | cut -d' ' -f1
    x86_64-w64-mingw32-g++-posix -dumpfullversion -dumpversion
    dpkg-query -W -f='${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev qt6-base-dev-tools cmake
  } | sha256sum | cut -c1-16
)
prefix=$cache/prefix-$key
if [[ ${1:-} == --prefix ]]; then # where the libraries go, built or not
  echo "$prefix"
  exit 0
fi
if [[ -f $prefix/.complete ]]; then
  log "cached: $prefix"
  echo "$prefix"
  exit 0
fi

# The work folder outlives a failed or interrupted run, so that the next run goes on where it
# stopped (a compiler killed for want of memory on a busy machine is the usual cause).
work=$cache/work-$key
mkdir -p "$work" "$prefix"
export KT7604_WINDOWS_PREFIX=$prefix
started=$SECONDS

fetch() { # fetch PACKAGE: the unpacked source folder of PACKAGE
  local have
  have=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -1)
  if [[ -n $have ]]; then
    echo "$have"
    return
  fi
  log "fetching the source of $1 ${version[$1]}"
  (cd "$work" && apt-get "${apt_opts[@]}" source -qq "$1=${version[$1]}" >"$work/fetch-$1.log" 2>&1) || {
    cat "$work/fetch-$1.log" >&2
    exit 1
  }
  find "$work" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -1
}

step() { # step NAME COMMAND...: runs a build step with its output in a log file of its own
  local name=$1
  shift
  # A build that failed is run once more: ninja goes on with what is left, and a compiler that
  # the kernel stopped for want of memory usually passes the second time.
  if ! nice -n 10 "$@" >"$work/$name.log" 2>&1 &&
    ! { [[ $name == *-build ]] && log "$name failed, once more" && nice -n 10 "$@" >>"$work/$name.log" 2>&1; }; then
    echo "windows deps: $name failed; the end of $work/$name.log:" >&2
    tail -40 "$work/$name.log" >&2
    exit 1
  fi
}

common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKT7604_WINDOWS_PREFIX="$prefix"
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release)

# Qt base: Core, Gui, Widgets, Network (Schannel TLS), PrintSupport, Test, the windows and
# offscreen platform plugins; its tools (moc, rcc, uic) are the host's own of the same version.
qtbase=$(fetch qt6-base)
if [[ ! -f $prefix/.qtbase-done ]]; then
log "building Qt base in $work/qtbase-build ($jobs jobs)"
[[ -f $work/qtbase-build/build.ninja ]] || step qtbase-configure cmake -S "$qtbase" -B "$work/qtbase-build" "${common[@]}" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no \
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=ON \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_libpng=OFF -DFEATURE_system_jpeg=OFF \
  -DFEATURE_accessibility=ON -DFEATURE_printsupport=ON -DFEATURE_testlib=ON
step qtbase-build cmake --build "$work/qtbase-build" --parallel "$jobs"
step qtbase-install cmake --install "$work/qtbase-build"
rm -rf "$work/qtbase-build"
touch "$prefix/.qtbase-done"
fi

# QCustomPlot: one source file, built as a DLL with the same package name and target as
# Debian's own (QCustomPlotQt6::QCustomPlotQt6).
qcp=$(fetch qcustomplot)
if [[ ! -f $prefix/.qcustomplot-done ]]; then
log "building QCustomPlot"
mkdir -p "$work/qcustomplot-cmake"
cp "$here/qcustomplot.cmake" "$work/qcustomplot-cmake/CMakeLists.txt"
step qcustomplot-configure cmake -S "$work/qcustomplot-cmake" -B "$work/qcustomplot-build" "${common[@]}" \
  -DQCP_SOURCE_DIR="$qcp"
step qcustomplot-build cmake --build "$work/qcustomplot-build" --parallel "$jobs"
step qcustomplot-install cmake --install "$work/qcustomplot-build"
touch "$prefix/.qcustomplot-done"
fi

# GoogleTest from the host's own source folder.
if [[ ! -f $prefix/.googletest-done ]]; then
log "building GoogleTest"
step googletest-configure cmake -S /usr/src/googletest -B "$work/googletest-build" "${common[@]}" \
  -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF
step googletest-build cmake --build "$work/googletest-build" --parallel "$jobs"
step googletest-install cmake --install "$work/googletest-build"
touch "$prefix/.googletest-done"
fi

# The header-only libraries: Debian's own headers and CMake package files.
log "copying the header-only libraries"
mkdir -p "$prefix/include" "$prefix/lib/cmake" "$prefix/lib/pkgconfig"
cp -r /usr/include/CLI /usr/include/nlohmann /usr/include/toml++ "$prefix/include/"
cp -r /usr/share/cmake/CLI11 "$prefix/lib/cmake/" 2>/dev/null || cp -r /usr/lib/cmake/CLI11 "$prefix/lib/cmake/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/lib/cmake/"
sed -i "s|/usr|$prefix|g" "$prefix"/lib/cmake/CLI11/*.cmake "$prefix"/lib/cmake/nlohmann_json/*.cmake

# The licences of what the programs ship with.
mkdir -p "$prefix/licences"
cp "$qtbase/LICENSES/LGPL-3.0-only.txt" "$prefix/licences/Qt-LGPL-3.0.txt" 2>/dev/null ||
  cp "$qtbase"/LICENSE.LGPL3 "$prefix/licences/Qt-LGPL-3.0.txt"
cp /usr/share/doc/qt6-base-dev/copyright "$prefix/licences/Qt.copyright.txt" 2>/dev/null || true
cp "$qcp/GPL.txt" "$prefix/licences/QCustomPlot-GPL-3.0.txt" 2>/dev/null || true
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$prefix/licences/MinGW-w64-runtime.copyright.txt" 2>/dev/null || true
cp /usr/share/doc/mingw-w64-common/copyright "$prefix/licences/mingw-w64.copyright.txt" 2>/dev/null || true

rm -rf "$work"
echo "built in $((SECONDS - started)) s with $jobs jobs on $(nproc) cores" >"$prefix/.complete"
log "built $prefix in $((SECONDS - started)) s"
echo "$prefix"
