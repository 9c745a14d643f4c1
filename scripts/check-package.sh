#!/usr/bin/env bash
# check-package.sh - unpacks a release package into an empty folder and tries what it holds.
#
#   scripts/check-package.sh ZIP PREFIX
#
# ZIP is a package made by scripts/package.sh; PREFIX the Wine prefix to run its programs in
# (cmake/wine-run.sh). The tests, one line each:
#   files      the package holds exactly its folder's files, nothing more or less
#   checksums  every file matches SHA256SUMS (sha256sum -c)
#   cookbook   the packaged zirrow-tester.exe, under Wine, passes each packaged fragment's
#              sample tests and lints it clean (scripts/check-cookbook.sh; one test each)
#   host       the packaged refhost.exe, under Wine and Xvfb, loads the packaged Zirrow.tvc
#              with a cookbook fragment and opens the right target at a hotkey press
# The last line is "N passed, N failed"; the exit code is 1 when one failed.
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case ${1:-} in -h|--help) sed -n '2,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
[[ $# -eq 2 ]] || { echo "usage: check-package.sh ZIP PREFIX (try --help)" >&2; exit 2; }
zip=$(realpath -m "$1")
prefix=$(realpath -m "$2")

passed=0
failed=0
result() {  # NAME OK [DETAILS]
  if [[ $2 -eq 1 ]]; then
    passed=$((passed + 1)); echo "  ok    $1"
  else
    failed=$((failed + 1)); echo "  FAIL  $1"
    [[ -n ${3:-} ]] && sed 's/^/        /' <<<"$3"
  fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! (cd "$work" && cmake -E tar xf "$zip"); then
  result "unpack $zip" 0
  echo "$passed passed, $failed failed"
  exit 1
fi
name=$(basename "$zip" .zip)
top=$work/$name

expected="CHANGELOG.md
LICENSE
LICENSE-Boost
SHA256SUMS
Zirrow.tvc
$(cd "$repo/examples" && LC_ALL=C ls -- *.tcf | sed 's|^|examples/|')
refhost.exe
user-guide.md
zirrow-tester.exe"
got=$(cd "$work" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
expected=$(sed "s|^|$name/|" <<<"$expected" | LC_ALL=C sort)
[[ $got == "$expected" ]]
result "files: $(wc -l <<<"$got") in $name/" $(( $? == 0 )) \
  "$(diff <(echo "$expected") <(echo "$got"))"

sums=$(cd "$top" && sha256sum -c --strict SHA256SUMS 2>&1)
result "checksums: SHA256SUMS" $(( $? == 0 )) "$sums"

echo "  the packaged tester on the packaged cookbook, under Wine:"
cookbook=$("$repo/scripts/check-cookbook.sh" --wine "$prefix" "$top/zirrow-tester.exe" \
  "$top/examples" 2>&1)
sed 's/^/  /' <<<"$cookbook" | sed '$d'
read -r p f < <(tail -n 1 <<<"$cookbook" | sed -E 's/^([0-9]+) passed, ([0-9]+) failed$/\1 \2/;t;s/.*/0 1/')
passed=$((passed + p)); failed=$((failed + f))

# The host: one clipboard text and a hotkey press, with a cookbook fragment as the settings.
printf '%s\n' 'history "fixed in boostorg/regex#42"' hotkey >"$work/script.txt"
host=$(cd "$top" && xvfb-run -a -s "-screen 0 1024x768x24" \
  "$repo/cmake/wine-run.sh" "$prefix" "$top/refhost.exe" --ini "$top/examples/issue-links.tcf" \
  --section fragment "$top/Zirrow.tvc" "$work/script.txt" </dev/null 2>&1)
rc=$?
grep -q 'open  document "https://github.com/boostorg/regex/issues/42"' <<<"$host" && [[ $rc -eq 0 ]]
result "host: refhost.exe loads Zirrow.tvc and opens the GitHub issue" $(( $? == 0 )) \
  "exit code $rc
$host"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
