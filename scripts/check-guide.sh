#!/usr/bin/env bash
# check-guide.sh - runs every example of a Markdown guide, so the guide cannot go stale.
#
#   scripts/check-guide.sh TESTER [GUIDE] [--wine PREFIX TESTER_EXE]
#                                              (GUIDE: docs/user-guide.md)
#
# Four kinds of example are checked, all in one empty work folder:
#   <!-- file: NAME -->     on the line before a fenced block: the block is the file NAME.
#                           Every file is written before any command runs.
#   ```console              a fenced block of commands, each on a line starting with "$ ",
#                           followed by exactly what it prints (standard output and standard
#                           error together). Commands run with bash in the work folder, in
#                           the guide's order, with `zirrow-tester` standing for TESTER;
#                           the folder examples/ there is a copy of the cookbook.
#   <!-- table: template --> on the line before a Markdown table whose columns are
#                           expression, template, encode (on/off), text and target, each
#                           cell in backticks (a `|` in a cell is written `\|`) and the
#                           target "nothing" when nothing opens: each row is one entry,
#                           tried on its text with no default entry, and the hotkey must
#                           open exactly the target.
#   ```cmd                  the same commands as the console block before it, as typed in
#                           Windows' cmd.exe (lines starting with "C:\zirrow> "): with --wine,
#                           each runs in cmd.exe (a one-line batch file) under Wine (PREFIX,
#                           cmake/wine-run.sh) with TESTER_EXE as zirrow-tester.exe, and must
#                           print what its console twin printed; without --wine they are not
#                           run, and a line says so.
# Each example counts as one test; the last line is "N passed, N failed", and the exit code
# is 1 when one failed.
set -uo pipefail

usage() { sed -n '2,28p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; }

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case ${1:-} in -h|--help) usage; exit 0 ;; esac
wine_prefix="" wine_tester=""
args=()
while [[ $# -gt 0 ]]; do
  if [[ $1 == --wine ]]; then
    [[ $# -ge 3 ]] || { usage >&2; exit 2; }
    wine_prefix=$(realpath -m "$2") wine_tester=$(realpath -m "$3")
    shift 3
  else
    args+=("$1")
    shift
  fi
done
set -- "${args[@]}"
[[ $# -ge 1 && $# -le 2 ]] || { usage >&2; exit 2; }
tester=$(realpath -m "$1")
guide=$(realpath -m "${2:-$repo/docs/user-guide.md}")
[[ -z $wine_tester || -f $wine_tester ]] || { echo "check-guide: no tester at $wine_tester" >&2; exit 2; }
[[ -x $tester ]] || { echo "check-guide: no tester at $tester" >&2; exit 2; }
[[ -f $guide ]] || { echo "check-guide: no guide at $guide" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files" "$work/examples" "$work/bin"
ln -s "$tester" "$work/bin/zirrow-tester"

# Splits the guide into the work folder: files/NAME for file blocks; examples/NNN.console
# (the block) and examples/NNN.table (one row a line, cells separated by tabs) with
# examples/NNN.line holding the guide line where the example starts.
LC_ALL=C awk -v out="$work" '
  function flush_table() {
    if (table != "") close(table)
    table = ""; in_table = 0
  }
  BEGIN { n = 0; pending = ""; fence = ""; table = ""; want_table = 0; in_table = 0 }
  {
    line = $0
    if (fence != "") {
      if (line ~ /^```[ \t]*$/) { close(target); fence = ""; next }
      print line > target
      next
    }
    if (in_table || want_table) {
      if (line ~ /^\|/) {
        if (want_table == 1) { want_table = 2; next }           # the header row
        if (want_table == 2) { want_table = 0; in_table = 1; next }  # the |---| row
        row = substr(line, 2)
        sub(/\|[ \t]*$/, "", row)
        gsub(/\\\|/, "\001", row)                               # an escaped | in a cell
        cells = split(row, cell, "|")
        text = ""
        for (i = 1; i <= cells; ++i) {
          c = cell[i]
          gsub(/^[ \t]+|[ \t]+$/, "", c)
          if (c ~ /^`.*`$/) c = substr(c, 2, length(c) - 2)
          gsub(/\001/, "|", c)
          text = text (i > 1 ? "\t" : "") c
        }
        if (table == "") {
          ++n; table = sprintf("%s/examples/%03d.table", out, n)
          print NR > sprintf("%s/examples/%03d.line", out, n)
        }
        print text > table
        next
      }
      if (line !~ /^[ \t]*$/ || in_table) { flush_table(); want_table = 0 }
    }
    if (match(line, /^<!-- file: [^ ]+ -->$/)) {
      pending = line; sub(/^<!-- file: /, "", pending); sub(/ -->$/, "", pending)
      next
    }
    if (line ~ /^<!-- table: template -->$/) { want_table = 1; next }
    if (line ~ /^```/) {
      fence = line
      if (pending != "") {
        target = out "/files/" pending
      } else if (line ~ /^```(console|cmd)[ \t]*$/) {
        kind = line; sub(/^```/, "", kind); sub(/[ \t]*$/, "", kind)
        ++n; target = sprintf("%s/examples/%03d.%s", out, n, kind)
        print NR + 1 > sprintf("%s/examples/%03d.line", out, n)
      } else {
        target = "/dev/null"
      }
      pending = ""
      printf "" > target
      next
    }
    if (line !~ /^[ \t]*$/) pending = ""
  }
' "$guide"

mkdir -p "$work/run"
cp -r "$work/files/." "$work/run/"
# The cookbook, which the guide shows run.
cp -r "$repo/examples" "$work/run/examples"

# The plug-in's own percent form: only A-Z a-z 0-9 - . _ stay.
percent() {
  local LC_ALL=C s=$1 i c out=""
  for ((i = 0; i < ${#s}; ++i)); do
    c=${s:i:1}
    case $c in
      [A-Za-z0-9._-]) out+=$c ;;
      *) out+=$(printf '%%%02X' "'$c") ;;
    esac
  done
  printf '%s' "$out"
}

# A text or target in the check files' escapes: backslash and tab.
escape() {
  local s=${1//\\/\\\\}
  printf '%s' "${s//$'\t'/\\t}"
}

passed=0
failed=0
fail() {
  failed=$((failed + 1))
  echo "  FAIL  $(basename "$guide"):$1: $2"
}

run_console() {  # FILE LINE
  local file=$1 line=$2 command="" expected="" got ok=1 at=$2 first=1
  local -a commands=() outputs=() lines=()
  while IFS= read -r text || [[ -n $text ]]; do
    if [[ $text == '$ '* ]]; then
      if [[ -n $command ]]; then commands+=("$command"); outputs+=("$expected"); lines+=("$at"); fi
      command=${text#'$ '}
      expected=""
      first=1
      at=$line
    else
      if [[ $first -eq 1 ]]; then expected=$text; first=0; else expected+=$'\n'$text; fi
    fi
    line=$((line + 1))
  done <"$file"
  if [[ -n $command ]]; then commands+=("$command"); outputs+=("$expected"); lines+=("$at"); fi
  [[ ${#commands[@]} -gt 0 ]] || { fail "$2" "a console block without a command"; return; }
  console_outputs=("${outputs[@]}")
  local i
  for i in "${!commands[@]}"; do
    got=$(cd "$work/run" && PATH="$work/bin:$PATH" bash -c "${commands[$i]}" </dev/null 2>&1)
    if [[ $got != "${outputs[$i]}" ]]; then
      fail "${lines[$i]}" "\$ ${commands[$i]}"
      diff <(printf '%s\n' "${outputs[$i]}") <(printf '%s\n' "$got") | sed 's/^/        /'
      ok=0
    fi
  done
  [[ $ok -eq 1 ]] && passed=$((passed + 1))
}

# The outputs of the last console block, which a cmd block repeats.
console_outputs=()
cmd_not_run=0
run_cmd() {  # FILE LINE
  local file=$1 line=$2 text ok=1 i=0 got
  local -a commands=() lines=()
  while IFS= read -r text || [[ -n $text ]]; do
    if [[ $text == 'C:\zirrow> '* ]]; then commands+=("${text#'C:\zirrow> '}"); lines+=("$line"); fi
    line=$((line + 1))
  done <"$file"
  [[ ${#commands[@]} -gt 0 ]] || { fail "$2" "a cmd block without a command"; return; }
  [[ ${#commands[@]} -le ${#console_outputs[@]} ]] ||
    { fail "$2" "a cmd block with more commands than the console block before it"; return; }
  if [[ -z $wine_prefix ]]; then cmd_not_run=$((cmd_not_run + 1)); return; fi
  [[ -f $work/run/zirrow-tester.exe ]] || cp "$wine_tester" "$work/run/zirrow-tester.exe"
  for i in "${!commands[@]}"; do
    # The line as typed at the prompt, in a batch file: cmd.exe reads it itself (an argument
    # of wine's own command line would come quoted once more).
    printf '@echo off\r\n%s\r\n' "${commands[$i]}" >"$work/run/example.cmd"
    got=$(cd "$work/run" && "$repo/cmake/wine-run.sh" "$wine_prefix" cmd /c example.cmd \
            </dev/null 2>&1 | tr -d '\r')
    if [[ $got != "${console_outputs[$i]}" ]]; then
      fail "${lines[$i]}" "C:\\zirrow> ${commands[$i]}"
      diff <(printf '%s\n' "${console_outputs[$i]}") <(printf '%s\n' "$got") | sed 's/^/        /'
      ok=0
    fi
  done
  [[ $ok -eq 1 ]] && passed=$((passed + 1))
}

run_table() {  # FILE LINE
  local file=$1 line=$2 row expression template encode text target n=0 ok=1
  while IFS=$'\t' read -r expression template encode text target; do
    n=$((n + 1))
    local fragment=$work/row.tcf enc
    case $encode in on) enc=1 ;; off) enc=0 ;; *) fail "$line" "row $n: encode is '$encode', not on or off"; ok=0; continue ;; esac
    {
      echo "[fragment]"
      echo "zirrow_numentries=1"
      echo "zirrow_entry0_name=row$n"
      echo "zirrow_entry0_match=$(percent "$expression")"
      echo "zirrow_entry0_replace=$(percent "$template")"
      echo "zirrow_entry0_icase=0"
      echo "zirrow_entry0_encode=$enc"
      echo "zirrow_navigatedefault=0"
    } >"$fragment"
    local expect
    if [[ $target == nothing ]]; then expect=-; else expect=$(escape "$target"); fi
    printf '%s\t%s\n' "$(escape "$text")" "$expect" >"$work/row.txt"
    local got
    if ! got=$("$tester" --fragment "$fragment" --check "$work/row.txt" </dev/null 2>&1); then
      fail "$((line + n - 1))" "row $n: \`$expression\` \`$template\` on \`$text\`"
      sed 's/^/        /' <<<"$got"
      ok=0
    fi
  done <"$file"
  [[ $ok -eq 1 ]] && passed=$((passed + 1))
}

# In the guide's order: a later command may use what an earlier one made.
for at in "$work"/examples/*.line; do
  [[ -f $at ]] || continue
  example=${at%.line}
  start=$(cat "$at")
  if [[ -f $example.console ]]; then
    run_console "$example.console" "$start"
  elif [[ -f $example.cmd ]]; then
    run_cmd "$example.cmd" "$start"
  else
    run_table "$example.table" "$start"
  fi
done
if [[ $((passed + failed)) -eq 0 ]]; then
  echo "check-guide: no examples in $guide" >&2
  failed=1
fi
[[ $cmd_not_run -eq 0 ]] ||
  echo "check-guide: $cmd_not_run cmd.exe examples not run (they need --wine PREFIX TESTER_EXE)"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
