#!/usr/bin/env bash
# package.sh - builds the release package build/dist/zirrow-VERSION-win32.zip.
#
#   scripts/package.sh [--build-dir DIR] [--out DIR]
#
# Builds Zirrow.tvc, zirrow-tester.exe and refhost.exe in the win32 configuration (DIR,
# default $ZIRROW_BUILD_DIR/win32 or build/win32) and packs them, stripped of their debug
# symbols, with README.txt (docs/package-README.txt), try-zirrow.cmd and sample-settings.ini
# (host/samples/demo-settings.ini) for a first try, the user guide, the tester's manual, the
# cookbook (examples/*.tcf), LICENSE, LICENSE-Boost and CHANGELOG.md into one folder
# zirrow-VERSION-win32/ inside the zip, every text with CRLF line ends, with SHA256SUMS (the
# SHA-256 of every other file of the package, as sha256sum -c reads them). VERSION is the
# plug-in's own, from its version resource. The zip goes to build/dist (or --out DIR); its
# path is the last line printed. Installs what is missing first (scripts/bootstrap.sh).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=${ZIRROW_BUILD_DIR:-$repo/build}
dir=$build_root/win32
out=$build_root/dist

while [[ $# -gt 0 ]]; do
  case $1 in
    -h|--help) sed -n '2,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    --build-dir|--out)
      [[ $# -ge 2 ]] || { echo "package: $1 needs a folder" >&2; exit 2; }
      if [[ $1 == --out ]]; then out=$(realpath -m "$2"); else dir=$(realpath -m "$2"); fi
      shift 2 ;;
    *) echo "package: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done

bash "$repo/scripts/bootstrap.sh" >/dev/null

version=$(sed -n 's/.*VALUE "ProductVersion", "\([0-9.]*\)".*/\1/p' \
  "$repo/src/plugin/win32/Zirrow.rc")
[[ -n $version ]] || { echo "package: no ProductVersion in Zirrow.rc" >&2; exit 1; }
name=zirrow-$version-win32

echo "package: building Zirrow.tvc, zirrow-tester.exe and refhost.exe in $dir"
if [[ ! -f $dir/build.ninja ]]; then
  cmake --preset win32 -B "$dir" >/dev/null
fi
cmake --build "$dir" --parallel "$(nproc 2>/dev/null || echo 2)" \
  --target zirrow_dll zirrow-tester refhost >/dev/null

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
top=$stage/$name
mkdir -p "$top/examples"
for program in src/plugin/win32/Zirrow.tvc tools/zirrow-tester.exe host/refhost.exe; do
  i686-w64-mingw32-strip --strip-debug -o "$top/$(basename "$program")" "$dir/$program"
done
cp "$repo/docs/user-guide.md" "$repo/docs/pattern-tester.md" "$repo/LICENSE" \
  "$repo/LICENSE-Boost" "$repo/CHANGELOG.md" "$repo/host/try-zirrow.cmd" "$top/"
cp "$repo/docs/package-README.txt" "$top/README.txt"
cp "$repo/host/samples/demo-settings.ini" "$top/sample-settings.ini"
cp "$repo"/examples/*.tcf "$top/examples/"
# Windows programs (and Notepad, cmd.exe) read these files: line ends as Windows writes them.
for text in "$top"/*.md "$top"/*.txt "$top"/*.cmd "$top"/*.ini "$top"/LICENSE* \
  "$top"/examples/*.tcf; do
  sed -i 's/\r$//; s/$/\r/' "$text"
done
(cd "$top" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort |
   xargs sha256sum >SHA256SUMS)

mkdir -p "$out"
zip=$out/$name.zip
rm -f "$zip"
# A fixed time stamp on every file, so the same sources give the same zip.
find "$top" -exec touch -h -d '2000-01-01 00:00:00 UTC' {} +
(cd "$stage" && LC_ALL=C find "$name" -type f | LC_ALL=C sort >files.txt &&
   cmake -E tar cf "$zip" --format=zip --files-from=files.txt)
echo "package: $(wc -l <"$top/SHA256SUMS") files and SHA256SUMS"
echo "$zip"
