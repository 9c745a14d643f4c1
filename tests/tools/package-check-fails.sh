#!/usr/bin/env bash
# package-check-fails.sh - the package check must catch a broken package: takes a good zip,
# makes a copy without the tester's manual (so the guide's link to it is dead and the file
# list is short), with a stray file and with README.txt's line ends turned into LF, and
# expects scripts/check-package.sh to fail exactly on the file list, the checksums, the line
# ends and the links.
#
#   tests/tools/package-check-fails.sh ZIP PREFIX
# Prints one line "1 passed, 0 failed" or "0 passed, 1 failed" (with the check's report).
set -uo pipefail
case ${1:-} in -h|--help) sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
[[ $# -eq 2 ]] || { echo "usage: package-check-fails.sh ZIP PREFIX" >&2; exit 2; }
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
zip=$(realpath -m "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$zip" .zip)
(cd "$work" && cmake -E tar xf "$zip") || { echo "0 passed, 1 failed"; exit 1; }
rm "$work/$name/pattern-tester.md"
echo stray >"$work/$name/notes.txt"
sed -i 's/\r$//' "$work/$name/README.txt"
(cd "$work" && find "$name" -type f | LC_ALL=C sort >files.txt &&
   cmake -E tar cf "$work/$name.zip" --format=zip --files-from=files.txt)
report=$(mkdir -p "$work/broken" && cd "$work/broken" &&
  "$repo/scripts/check-package.sh" "$work/$name.zip" "$2" </dev/null 2>&1)
failed=$(grep -o '^  FAIL  [a-z]*' <<<"$report" | awk '{print $2}' | LC_ALL=C sort | tr '\n' ' ')
if [[ $failed == "checksums crlf files links " ]]; then
  echo "  ok    the package check fails a package with a missing, a stray and an LF file"
  echo "1 passed, 0 failed"
else
  echo "  FAIL  the package check on a broken package failed on: ${failed:-nothing}"
  sed 's/^/        /' <<<"$report"
  echo "0 passed, 1 failed"
  exit 1
fi
