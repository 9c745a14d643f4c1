#!/usr/bin/env bash
# check-cookbook.sh - runs the sample tests of every cookbook fragment through a pattern tester.
#
#   scripts/check-cookbook.sh [--wine PREFIX] TESTER FOLDER
#
# For each FOLDER/*.tcf: `TESTER --no-default --fragment F --check F` must pass every sample
# test of the fragment's [zirrow-tests] section (with no default entry, so "-" means that no
# entry of the fragment opens anything), and `TESTER --fragment F --lint` must find nothing
# to warn about; neither may print on standard error. Each fragment counts as one test; the
# last line is "N passed, N failed" and the exit code is 1 when one failed.
# With --wine, TESTER is a Windows program (zirrow-tester.exe) run under Wine in PREFIX
# (cmake/wine-run.sh); one wineserver is kept up for the whole run.
set -uo pipefail

usage() { sed -n '2,12p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; }

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=""
while [[ $# -gt 0 ]]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --wine)
      [[ $# -ge 2 ]] || { echo "check-cookbook: --wine needs a prefix" >&2; exit 2; }
      prefix=$2; shift 2 ;;
    -*) echo "check-cookbook: unknown option $1 (try --help)" >&2; exit 2 ;;
    *) break ;;
  esac
done
[[ $# -eq 2 ]] || { usage >&2; exit 2; }
tester=$(realpath -m "$1")
folder=$2
[[ -n $prefix ]] && prefix=$(realpath -m "$prefix")

shopt -s nullglob
fragments=("$folder"/*.tcf)
if [[ ${#fragments[@]} -eq 0 ]]; then
  echo "check-cookbook: no fragments (*.tcf) in $folder" >&2
  echo "0 passed, 1 failed"
  exit 1
fi

run=("$tester")
if [[ -n $prefix ]]; then
  run=("$repo/cmake/wine-run.sh" "$prefix" "$tester")
  # Wine's helpers would otherwise inherit the output pipe of the first run and hold it open.
  "$repo/cmake/wine-run.sh" "$prefix" --start
  trap '"$repo/cmake/wine-run.sh" "$prefix" --stop' EXIT
fi

passed=0
failed=0
err=$(mktemp)
for fragment in "${fragments[@]}"; do
  name=$(basename "$fragment")
  # The tester runs in the fragment's folder, as a user would run it there.
  out=$(cd "$(dirname "$fragment")" &&
        "${run[@]}" --no-default --fragment "$name" --check "$name" </dev/null 2>"$err")
  rc=$?
  last=$(tail -n 1 <<<"$out")
  if [[ $rc -eq 0 && ! -s $err ]]; then
    out=$(cd "$(dirname "$fragment")" &&
          "${run[@]}" --fragment "$name" --lint </dev/null 2>"$err")
    rc=$?
    [[ $rc -eq 0 && ! -s $err ]] && last="$last; lint: no warnings"
  fi
  if [[ $rc -eq 0 && ! -s $err ]]; then
    passed=$((passed + 1))
    echo "  ok    $name: $last"
  else
    failed=$((failed + 1))
    echo "  FAIL  $name (exit code $rc)"
    sed 's/^/        /' <<<"$out"
    sed 's/^/        stderr: /' "$err"
  fi
done
rm -f "$err"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
