#!/usr/bin/env bash
# format.sh - lays out the tracked C++ sources by .clang-format.
#
#   scripts/format.sh                  rewrite every tracked *.cpp and *.h in place
#   scripts/format.sh --check          change nothing: list the files whose layout differs and
#                                      exit 1 when there is one
#   scripts/format.sh [--check] FILE...   the same for the files named
#
# Needs clang-format (Debian: apt-get install clang-format; .clang-format is written for
# version 14). Set CLANG_FORMAT to use another binary.
set -euo pipefail

usage() { sed -n '2,10s/^# \{0,1\}//p' "$0"; }
if [[ ${1:-} == --help || ${1:-} == -h ]]; then
  usage
  exit 0
fi

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
tool=${CLANG_FORMAT:-clang-format}
if ! command -v "$tool" >/dev/null 2>&1; then
  echo "format.sh: $tool not found (apt-get install clang-format)" >&2
  exit 2
fi

check=0
if [[ ${1:-} == --check ]]; then
  check=1
  shift
fi
if [[ $# -gt 0 ]]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi

if [[ $check -eq 0 ]]; then
  "$tool" -i --style=file "${files[@]}"
  exit 0
fi

bad=0
for f in "${files[@]}"; do
  if ! "$tool" --style=file "$f" | cmp -s - "$f"; then
    echo "format.sh: $f is not laid out by .clang-format (scripts/format.sh $f)"
    bad=$((bad + 1))
  fi
done
if [[ $bad -gt 0 ]]; then
  echo "format.sh: $bad of ${#files[@]} files differ"
  exit 1
fi
echo "format.sh: ${#files[@]} files laid out by .clang-format"
