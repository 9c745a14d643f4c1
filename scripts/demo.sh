#!/usr/bin/env bash
# demo.sh - the main job: builds Zirrow.tvc and shows it at work in the reference host under
# Wine. Installs what is missing first (scripts/bootstrap.sh).
#
# The reference host (refhost) plays Tolvo: it loads the plug-in, hands it a clipboard history,
# presses the hotkey, opens the popup menu, picks a submenu item and shows the About box, as
# host/samples/demo.txt says. Nothing is really opened: every target the plug-in hands to the
# Windows shell is printed instead. The tour runs twice: with the built-in defaults (no
# settings file) and with the sample settings host/samples/demo-settings.ini.
#
# It also builds the pattern tester, natively (<build>/native/tools/zirrow-tester) and for
# Windows (<build>/win32/tools/zirrow-tester.exe), and ends with one of its reports on the
# sample settings.
#
# Environment: ZIRROW_BUILD_DIR  where the build folders go (default: <repo>/build).
# --help: the comment above, and nothing is built or run.
if [[ ${1-} == -h || ${1-} == --help ]]; then
  echo "usage: scripts/demo.sh"
  awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "${BASH_SOURCE[0]}"
  exit 0
fi
if [[ $# -gt 0 ]]; then
  echo "demo: unknown argument $1 (see --help)" >&2
  exit 2
fi
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=${ZIRROW_BUILD_DIR:-$repo/build}
dir=$build_root/win32
cd "$repo"

bash "$repo/scripts/bootstrap.sh"

# The build's own output goes to a log, shown only when the build fails.
log=$dir/demo-build.log
mkdir -p "$dir"
native=$build_root/native
jobs=$(nproc 2>/dev/null || echo 2)
echo "demo: building Zirrow.tvc, the reference host and the pattern tester in $dir, and the"
echo "      native pattern tester in $native (log: $log)"
if ! { cmake --preset win32 -B "$dir" &&
       cmake --build "$dir" --parallel "$jobs" --target zirrow_dll refhost zirrow-tester &&
       cmake --preset native -B "$native" &&
       cmake --build "$native" --parallel "$jobs" --target zirrow-tester; } >"$log" 2>&1; then
  cat "$log"
  echo "demo: the build failed" >&2
  exit 1
fi

dll=$dir/src/plugin/win32/Zirrow.tvc
refhost=$dir/host/refhost.exe
script=$repo/host/samples/demo.txt
settings=$repo/host/samples/demo-settings.ini

# The plug-in makes a (hidden) window for its hotkey, so Wine needs an X display: a private
# Xvfb. Wine's note when that display goes away at the end is not part of the demo.
run_host() {
  xvfb-run -a -s "-screen 0 1024x768x24" \
    "$repo/cmake/wine-run.sh" "$dir/wineprefix" "$refhost" "$@" 2>&1 |
    grep -v '^X connection to .* broken'
}

cat <<'TEXT'

==============================================================================================
Zirrow is a plug-in for the clipboard manager Tolvo. It matches the newest clipboard text
against an ordered list of regular-expression patterns and opens what a matching pattern makes
of it: a web address, a mailto: address or a command line (the first match, or every match,
which is the setting in both runs). When nothing matches, a default pattern is used. The hotkey
opens the result at once; the "Zirrow" submenu in Tolvo's popup menu lists every pattern that
matches, and the default pattern, to pick from.

Below, the reference host loads Zirrow.tvc under Wine and plays host/samples/demo.txt at it.
Lines starting with ">" are what the host does; "open document ..." is what Zirrow asks the
Windows shell to open (recorded, not really opened); "Zirrow >" is the submenu Zirrow adds,
each item with the id the host reports back when the user picks it.
==============================================================================================

Run 1 of 2: no settings file. The pattern list is empty and the built-in default pattern
"Google Search" handles every text.

TEXT
run_host "$dll" "$script"

cat <<'TEXT'

Run 2 of 2: the sample settings host/samples/demo-settings.ini. Four patterns (Extract URL,
Email, Mozilla Bug, MSDN Query), "Wikipedia Search" as the default pattern, hotkey Ctrl+Alt+Z.

TEXT
run_host --ini "$settings" "$dll" "$script"

tester=$native/tools/zirrow-tester
sample="The crash is reported as Bug 351234, see there"
cat <<TEXT

The pattern tester shows the same without Tolvo and without Wine: for one text, each pattern
of the sample settings, what it makes of the text, and what the hotkey opens; its "lint" line
says whether it found mistakes in the patterns (docs/pattern-tester.md).

$ ${tester#"$repo/"} --ini host/samples/demo-settings.ini --section Zirrow "$sample"
TEXT
"$tester" --ini host/samples/demo-settings.ini --section Zirrow "$sample"

echo
echo "demo: done. Zirrow.tvc is $dll"
echo "      the pattern tester is $tester (and $dir/tools/zirrow-tester.exe)"
