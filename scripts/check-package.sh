#!/usr/bin/env bash
# check-package.sh - unpacks a release package into an empty folder and tries what it holds.
#
#   scripts/check-package.sh ZIP PREFIX
#
# ZIP is a package made by scripts/package.sh; PREFIX the Wine prefix to run its programs in
# (cmake/wine-run.sh). The tests, one line each:
#   files      the package holds exactly its folder's files, nothing more or less
#   checksums  every file matches SHA256SUMS (sha256sum -c)
#   crlf       every text file has CRLF line ends only (README.txt, the guides, try-zirrow.cmd)
#   links      every relative link of the packaged documents names a file inside the package
#   try        try-zirrow.cmd, run as a double-click runs it (cmd /c, from another folder), in a
#              copy of the package in a folder named "Mein Ordner ä": the host's window
#              comes up with the sample settings copied to refhost.ini
#   cookbook   the packaged zirrow-tester.exe, under Wine, passes each packaged fragment's
#              sample tests and lints it clean (scripts/check-cookbook.sh; one test each)
#   host       the packaged refhost.exe, under Wine and Xvfb, loads the packaged Zirrow.tvc
#              with a cookbook fragment and opens the right target at a hotkey press
# The last line is "N passed, N failed"; the exit code is 1 when one failed.
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case ${1:-} in -h|--help) sed -n '2,19p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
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
README.txt
SHA256SUMS
Zirrow.tvc
$(cd "$repo/examples" && LC_ALL=C ls -- *.tcf | sed 's|^|examples/|')
pattern-tester.md
refhost.exe
sample-settings.ini
try-zirrow.cmd
user-guide.md
zirrow-tester.exe"
got=$(cd "$work" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
expected=$(sed "s|^|$name/|" <<<"$expected" | LC_ALL=C sort)
[[ $got == "$expected" ]]
same=$(( $? == 0 ))  # taken at once: the "$(...)" of the next line would set $? itself
result "files: $(wc -l <<<"$got") in $name/" $same "$(diff <(echo "$expected") <(echo "$got"))"

sums=$(cd "$top" && sha256sum -c --strict SHA256SUMS 2>&1)
result "checksums: SHA256SUMS" $(( $? == 0 )) "$sums"

# Text files as Windows writes them: every line ends in CR LF.
bare=$(cd "$top" && for f in *.txt *.md *.cmd *.ini LICENSE* examples/*.tcf; do
  [[ -f $f ]] && grep -c $'[^\r]$\|^$' "$f" | grep -qv '^0$' && echo "$f"; done)
result "crlf: every text file has CRLF line ends" $(( ${#bare} == 0 )) "without CR: $bare"

# Relative links of the packaged documents ([text](target), <a href>) must name files of the
# package: a link to the source tree would be dead for a user of the zip.
dead=$(cd "$top" && for doc in *.md *.txt; do
  grep -o '\](\([^)#]*\)[^)]*)' "$doc" | sed 's/^](//; s/[#)].*$//' | while read -r target; do
    case $target in ''|http:*|https:*|mailto:*) continue ;; esac
    resolved=$(realpath -m "$top/$target")
    [[ $resolved == "$top"/* && -f $resolved ]] || echo "$doc: $target"
  done
done)
links=$(cd "$top" && cat -- *.md *.txt | grep -c '\]([^)#]')
result "links: $links relative links in the documents resolve inside the package" \
  $(( ${#dead} == 0 && links > 0 )) "dead: $dead"

# try-zirrow.cmd as a double-click starts it: cmd /c with its full path, from another folder,
# here in a folder whose name is beyond ASCII and has a space.
folder="$work/Mein Ordner ä"
mkdir -p "$folder" && cp -r "$top" "$folder/"
copy=$folder/$name
try=$(cd "$work" && xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  script=$("$1" "$2" winepath -w "$3" </dev/null 2>/dev/null | tr -d "\r")
  "$1" "$2" cmd /c "$script" </dev/null >/dev/null 2>&1 || echo "cmd /c $script failed"
  for i in $(seq 1 100); do
    window=$(xdotool search --name "Tolvo reference host" 2>/dev/null | head -1)
    [[ -n $window ]] && break
    sleep 0.2
  done
  if [[ -n $window ]]; then
    echo "window: $(xdotool getwindowname "$window")"
    xdotool windowclose "$window"
  else
    echo "no window"
  fi
  "$1" "$2" --stop' try "$repo/cmake/wine-run.sh" "$prefix" "$copy/try-zirrow.cmd" 2>&1)
cmp -s "$copy/refhost.ini" "$copy/sample-settings.ini"
copied=$?
grep -q '^window: Zirrow - Tolvo reference host$' <<<"$try" && [[ $copied -eq 0 ]]
result "try: try-zirrow.cmd starts the reference host with the sample settings" \
  $(( $? == 0 )) "$try
refhost.ini is a copy of sample-settings.ini: $(( copied == 0 ))"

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
