#!/usr/bin/env bash
# The portable zip and the installer of a Windows build: tools/windows/package.sh BUILD PREFIX
#
# Both carry one folder: the three programs, every DLL they load that Windows does not bring
# (Qt's, QCustomPlot's, the MinGW runtime's, found by following the programs' imports),
# platforms/qwindows.dll (and qoffscreen.dll, for runs without a display), the Windows styles,
# the default comm.set, the licences and a short read-me.
set -euo pipefail
build=$(cd "$1" && pwd)
prefix=$2
repo=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(kt7604 VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
name=kt7604-$version-windows-x64
stage=$build/package/$name
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
search=("$prefix/bin" "$runtime" /usr/x86_64-w64-mingw32/lib)

rm -rf "$build/package"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/licences"
programs=(kt7604.exe kt7604ctl.exe)
[[ -f $build/bin/kt7604-sim.exe ]] && programs+=(kt7604-sim.exe)
for p in "${programs[@]}"; do cp "$build/bin/$p" "$stage/"; done
cp "$prefix/plugins/platforms/qwindows.dll" "$prefix/plugins/platforms/qoffscreen.dll" "$stage/platforms/"
cp "$prefix/plugins/styles/"*.dll "$stage/styles/" 2>/dev/null || true
cp "$repo/comm_settings/comm.set.default" "$stage/comm.set"

# The DLLs the programs and plugins import, and theirs in turn, that are found in the build's
# library folders; the rest are Windows' own.
declare -A copied
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: \(.*\)$/\1/p'; }
pending=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while ((${#pending[@]})); do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  while read -r dll; do
    key=${dll,,}
    [[ -n ${copied[$key]:-} ]] && continue
    copied[$key]=1
    for dir in "${search[@]}"; do
      found=$(find "$dir" -maxdepth 1 -iname "$dll" | head -1)
      if [[ -n $found ]]; then
        cp "$found" "$stage/"
        pending+=("$stage/$(basename "$found")")
        break
      fi
    done
  done < <(imports "$file")
done

cp "$repo/LICENSE" "$stage/licences/kt7604-LICENSE.txt"
cp "$prefix"/licences/* "$stage/licences/"
sed "s/@VERSION@/$version/g" "$repo/packaging/windows/README.txt.in" | sed 's/$/\r/' >"$stage/README.txt"

rm -f "$build/$name.zip"
(cd "$build/package" && zip -qr9 "$build/$name.zip" "$name")
echo "windows: $build/$name.zip"

# What the installer installs and its uninstaller removes, file by file: never a whole folder,
# whatever the folder chosen holds besides.
{
  echo "!define KT7604_SIZE_KB $(du -sk "$stage" | cut -f1)"
  echo '!macro KT7604_INSTALL_FILES'
  (cd "$stage" && find . -mindepth 1 -type d | sort) | while read -r d; do
    echo "  CreateDirectory \"\$INSTDIR\\${d#./}\""
  done
  (cd "$stage" && find . -type f | sort) | while read -r f; do
    f=${f#./}
    echo "  SetOutPath \"\$INSTDIR\\$(dirname "$f" | sed 's|^\.$||; s|/|\\|g')\""
    echo "  File \"/oname=$(basename "$f")\" \"${stage}/$f\""
  done
  echo '  SetOutPath "$INSTDIR"'
  echo '!macroend'
  echo '!macro KT7604_REMOVE_FILES'
  (cd "$stage" && find . -type f | sort) | while read -r f; do
    echo "  Delete \"\$INSTDIR\\$(echo "${f#./}" | sed 's|/|\\|g')\""
  done
  (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
    echo "  RMDir \"\$INSTDIR\\$(echo "${d#./}" | sed 's|/|\\|g')\""
  done
  echo '!macroend'
} >"$build/package/files.nsh"

makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$build/kt7604-$version-setup.exe" \
  "$repo/packaging/windows/kt7604.nsi" >"$build/package/makensis.log" 2>&1 || {
  cat "$build/package/makensis.log" >&2
  exit 1
}
echo "windows: $build/kt7604-$version-setup.exe"
