#!/bin/sh
# wine-run.sh - runs a Windows program of the win32 build under Wine, in a private prefix.
#
#   wine-run.sh PREFIX PROGRAM [ARGS...]   run PROGRAM; its exit code is passed through
#   wine-run.sh PREFIX --start             start a persistent wineserver and Wine's helpers
#   wine-run.sh PREFIX --stop              stop that wineserver and wait until it is gone
#
# The first use of a prefix creates it (wineboot --init, several seconds) and turns off the
# window manager's control of Wine windows: without a window manager, hiding or destroying a
# visible window otherwise costs two seconds each. Concurrent first uses are serialised with
# flock, so two test runs can never both initialise the same prefix.
#
# Run by root, Wine (its server, which opens the files, included) runs without root's override of
# file permissions (CAP_DAC_OVERRIDE, dropped with setpriv): a read-only file then refuses writes
# as it does for every Windows user, and the tests of that case run for real in CI.
#
# --start and --stop exist for ctest: Wine's helper processes inherit the output pipe of the
# process that started them, and ctest waits for that pipe to close. Started once here with
# every stream on /dev/null, they stay out of each test's pipe, and a warm test is fast.
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM [ARGS...] | PREFIX --start | PREFIX --stop" >&2
  exit 2
fi

prefix=$1
shift

WINEPREFIX=$prefix
WINEARCH=win32
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES

# as_user COMMAND...: runs COMMAND; as root, without the permission override.
as_user() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --inh-caps=-dac_override --bounding-set=-dac_override -- "$@"
  else
    "$@"
  fi
}

init_prefix() {
  [ -f "$prefix/.zirrow-ready" ] && return 0
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.zirrow-ready" ]; then
      log="$prefix.init.log"
      echo "wine-run: creating the Wine prefix $prefix (log: $log)" >&2
      {
        as_user wineboot --init &&
          as_user wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f &&
          as_user wineserver -w
      } </dev/null >"$log" 2>&1 || {
        echo "wine-run: creating the Wine prefix failed; see $log" >&2
        exit 1
      }
      touch "$prefix/.zirrow-ready"
    fi
  ) 9>"$prefix.lock"
}

case $1 in
  --start)
    init_prefix
    as_user wineserver -p </dev/null >/dev/null 2>&1
    as_user wine cmd /c exit </dev/null >/dev/null 2>&1
    exit
    ;;
  --stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    exec wineserver -w </dev/null >/dev/null 2>&1
    ;;
  *)
    init_prefix
    if [ "$(id -u)" = 0 ]; then
      exec setpriv --inh-caps=-dac_override --bounding-set=-dac_override -- wine "$@"
    fi
    exec wine "$@"
    ;;
esac
