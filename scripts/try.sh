#!/usr/bin/env bash
# try.sh - try Zirrow by hand: the reference host as a small clipboard-history program.
#
# Builds Zirrow.tvc and the reference host (win32 configuration) and starts
# `refhost --interactive` under Wine. The host watches the real clipboard, keeps a history
# (newest first), and gives the plug-in what Tolvo would: its hotkey (system-wide, Ctrl+Alt+Z
# with the sample settings), its "Zirrow" submenu in the host's popup menu (right-click the
# history), its settings page (Settings...) and its About box. What the plug-in opens goes to
# the shell (Wine hands web addresses to the desktop's browser); with --print it is printed
# instead, and so are the plug-in's message boxes (the About box, a warning), unseen. Close the
# window to quit. Installs what is missing first (scripts/bootstrap.sh).
#
#   scripts/try.sh [--print] [--ini PATH]
#
# Settings are kept in build/try/refhost.ini (created from host/samples/demo-settings.ini on
# the first run) unless --ini names another file. The window needs an X display ($DISPLAY).
# Wine runs in a prefix of its own, build/try/wineprefix, with the fonts Windows has (Marlett
# for the caption buttons, a CJK font for Chinese, Japanese and Korean text;
# scripts/wine-fonts.sh).
#
# Environment: ZIRROW_BUILD_DIR  where the build folders go (default: <repo>/build).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=${ZIRROW_BUILD_DIR:-$repo/build}
dir=$build_root/win32
cd "$repo"

args=()
ini=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --print) args+=(--print); shift ;;
    --ini)
      [[ $# -ge 2 ]] || { echo "try: --ini needs a path" >&2; exit 2; }
      ini=$(realpath -m "$2"); shift 2 ;;
    -h|--help) sed -n '2,20p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "try: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done

bash "$repo/scripts/bootstrap.sh"

echo "try: building Zirrow.tvc and the reference host in $dir"
cmake --preset win32 -B "$dir" >/dev/null
cmake --build "$dir" --parallel "$(nproc 2>/dev/null || echo 2)" --target zirrow_dll refhost

if [[ -z $ini ]]; then
  mkdir -p "$build_root/try"
  ini=$build_root/try/refhost.ini
  [[ -f $ini ]] || cp "$repo/host/samples/demo-settings.ini" "$ini"
fi

prefix=$build_root/try/wineprefix
run=("$repo/cmake/wine-run.sh" "$prefix" "$dir/host/refhost.exe" --interactive
     "${args[@]}" --ini "$ini" "$dir/src/plugin/win32/Zirrow.tvc")
echo "try: settings in $ini; close the window to quit"
if [[ -z ${DISPLAY:-} ]]; then
  echo "try: no X display (\$DISPLAY is empty): run this from a desktop session" >&2
  exit 1
fi
"$repo/scripts/wine-fonts.sh" "$prefix"
exec "${run[@]}"
