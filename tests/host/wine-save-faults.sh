#!/bin/sh
# wine-save-faults.sh - the real Zirrow.tvc's save in the reference host under Wine, under the
# faults a desktop meets; every case checks the file afterwards, byte for byte.
#
#   wine-save-faults.sh WINE-RUN PREFIX REFHOST DLL
#
#   full disk   a host's INI file (3 entries between the sections [Tolvo] and [Other]) on a
#               64 KB tmpfs, mounted in a private mount namespace (unshare -m, as root) and
#               half filled; a 300-entry list saved onto it must fail, say so in one debug line
#               and leave the file exactly as it was, with no copy beside it. Wine's server
#               opens the files, so this case runs its own server, inside the namespace, on the
#               prefix PREFIX-faults (made on first use).
#   kill -9     a script that saves a 2,000-entry list and the same list with 1,000 names
#               changed, in turn, onto one file, killed at a random moment, 30 times: the file
#               must be one of the two lists, whole, each time.
#
# Without root (no private mount namespace) the full-disk case is not run and says so.
set -eu

if [ $# -ne 4 ]; then
  echo "usage: $0 WINE-RUN PREFIX REFHOST DLL" >&2
  exit 2
fi
run=$1
prefix=$2
refhost=$3
dll=$4
work=$(mktemp -d /tmp/zirrow-save-faults.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# list N CHANGED: a host's INI file holding N entries, the first CHANGED of every two renamed,
# laid out as a save lays it out.
list() {
  awk -v n="$1" -v changed="$2" 'BEGIN {
    printf "[Tolvo]\r\nlang=de\r\n[Zirrow]\r\nzirrow_numentries=%d\r\n", n
    for (i = 0; i < n; i++) {
      name = (i % 2 == 0 && i / 2 < changed) ? "changed%20" i : "entry%20" i
      printf "zirrow_entry%d_name=%s\r\nzirrow_entry%d_match=%%28n%d%%29\r\n", i, name, i, i
      printf "zirrow_entry%d_replace=http%%3A%%2F%%2Fx%%2F%%3Fq%%3D%%5C1\r\n", i
      printf "zirrow_entry%d_icase=0\r\nzirrow_entry%d_encode=1\r\n", i, i
    }
    printf "zirrow_default_name=d\r\nzirrow_default_match=%%28.%%2A%%29\r\n"
    printf "zirrow_default_replace=x\r\nzirrow_default_icase=0\r\nzirrow_default_encode=1\r\n"
    printf "zirrow_defaultset=1\r\nzirrow_navigatedefault=1\r\nzirrow_navigateall=1\r\n"
    printf "zirrow_hotkey_key=0\r\nzirrow_hotkey_mod=0\r\n[Other]\r\nkeep=1\r\n"
  }'
}

# --- a full disk ---------------------------------------------------------------------------
list 300 0 >"$work/big.ini"
list 3 0 >"$work/small.ini"
mkdir "$work/full"
printf 'load Z:%s Zirrow\nsave Z:%s Zirrow\necho saved\n' "$work/big.ini" \
  "$work/full/tolvo.ini" >"$work/full.txt"
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  WORK=$work RUN=$run PREFIX=$prefix-faults REFHOST=$refhost DLL=$dll \
    unshare -m --propagation private sh -c '
      mount -t tmpfs -o size=64k tmpfs "$WORK/full"
      cp "$WORK/small.ini" "$WORK/full/tolvo.ini"
      head -c 32768 /dev/zero >"$WORK/full/filler"
      sh "$RUN" "$PREFIX" "$REFHOST" --show-debug "$DLL" "$WORK/full.txt" \
        </dev/null >"$WORK/full.out" 2>&1 || true
      cmp -s "$WORK/small.ini" "$WORK/full/tolvo.ini" && echo same >"$WORK/full.same"
      ls -a "$WORK/full" >"$WORK/full.ls"
      sh "$RUN" "$PREFIX" --stop
    '
  [ -f "$work/full.same" ] || fail "full disk: the file changed"
  grep -q 'zirrow-saving' "$work/full.ls" && fail "full disk: a copy was left beside the file"
  grep -q 'saved' "$work/full.out" || fail "full disk: the script did not run: $(cat "$work/full.out")"
  grep -q 'failed (write a new copy): ' "$work/full.out" ||
    fail "full disk: no debug line says the save failed"
  echo "full disk: $(grep 'failed (write a new copy)' "$work/full.out" | head -1)"
else
  echo "full disk: not run (needs root for a private mount namespace)"
fi

# --- kill -9 at random moments -------------------------------------------------------------
list 2000 0 >"$work/a.ini"
list 2000 1000 >"$work/b.ini"
{
  echo "load Z:$work/a.ini Zirrow"
  i=0
  while [ $i -lt 8 ]; do
    echo "load Z:$work/b.ini Zirrow"
    echo "save Z:$work/f.ini Zirrow"
    echo "load Z:$work/a.ini Zirrow"
    echo "save Z:$work/f.ini Zirrow"
    i=$((i + 1))
  done
} >"$work/kill.txt"
# How long the whole script takes: the kills fall inside it.
cp "$work/a.ini" "$work/f.ini"
start=$(date +%s%N)
sh "$run" "$prefix" "$refhost" "$dll" "$work/kill.txt" </dev/null >/dev/null 2>&1 ||
  fail "kill: the script failed"
total=$((($(date +%s%N) - start) / 1000000))
cmp -s "$work/f.ini" "$work/a.ini" || fail "kill: a whole run did not end with the first list"
olds=0
news=0
trial=0
while [ $trial -lt 30 ]; do
  cp "$work/a.ini" "$work/f.ini"
  sh "$run" "$prefix" "$refhost" "$dll" "$work/kill.txt" </dev/null >/dev/null 2>&1 &
  pid=$!
  # A moment between a tenth of the run and its end, in milliseconds.
  at=$(awk -v seed="$trial$$" -v total="$total" 'BEGIN { srand(seed); printf "%d", total * (0.1 + 0.85 * rand()) }')
  sleep "$(awk -v ms="$at" 'BEGIN { printf "%.3f", ms / 1000 }')"
  kill -9 $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  if cmp -s "$work/f.ini" "$work/a.ini"; then
    olds=$((olds + 1))
  elif cmp -s "$work/f.ini" "$work/b.ini"; then
    news=$((news + 1))
  else
    fail "kill at $at ms: the file is neither list ($(wc -c <"$work/f.ini") bytes)"
  fi
  trial=$((trial + 1))
done
echo "kill -9: 30 kills within a run of $total ms: $olds left the first list, $news the second"

if [ $failures -gt 0 ]; then
  echo "wine-save-faults: $failures failed"
  exit 1
fi
echo "wine-save-faults: passed"
