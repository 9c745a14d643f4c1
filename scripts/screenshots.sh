#!/bin/sh
# screenshots.sh - the pictures in docs/images: the settings page, its Add menu, the pattern
# editor, and the interactive reference host with its popup menu.
#
#   scripts/screenshots.sh [--help]
#
# Builds Zirrow.tvc and the reference host in the win32 configuration ($ZIRROW_BUILD_DIR/win32,
# default build/win32) and runs the host under Wine on a private Xvfb display, in a Wine
# prefix of its own (build/screenshots/wineprefix) that has the fonts real Windows has:
# Marlett for the caption buttons and a CJK font (scripts/wine-fonts.sh).
# - The settings dialog opens in "tour" mode: for each stage the host signals ready-N, this
#   script takes the picture and answers done-N.
# - The interactive host watches the display's clipboard, which xclip fills with a few texts
#   (one of them Japanese); xdotool right-clicks the history and opens the Zirrow submenu.
# Each picture is cropped to the windows on the screen (a dialog and its open menus). The PNGs
# land in docs/images/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in
  -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "screenshots: unknown option $1 (try --help)" >&2; exit 2 ;;
esac
build_root=${ZIRROW_BUILD_DIR:-$root/build}
build=${ZIRROW_SCREENSHOT_BUILD:-$build_root/win32}
prefix=$build_root/screenshots/wineprefix
out=$root/docs/images
mkdir -p "$out"

bash "$root/scripts/bootstrap.sh" >/dev/null
if [ ! -f "$build/build.ninja" ]; then
  cmake --preset win32 -B "$build" >/dev/null
fi
cmake --build "$build" --target zirrow_dll refhost >/dev/null
"$root/scripts/wine-fonts.sh" "$prefix"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/host/samples/demo-settings.ini" "$work/settings.ini"
cat > "$work/tour.txt" <<SCRIPT
history "see http://example.org/zirrow for details"
settings $work/settings.ini Zirrow tour $work
SCRIPT

cat > "$work/run.sh" <<RUN
#!/bin/sh
set -u
host="$root/cmake/wine-run.sh $prefix $build/host/refhost.exe"
dll="$build/src/plugin/win32/Zirrow.tvc"

# shot NAME [TITLE]: the smallest rectangle around every visible window but the root-sized
# ones (Wine's desktop), or around the window called TITLE alone, taken from the root window.
shot() {
  box=\$(for id in \$(xdotool search --onlyvisible --maxdepth 1 --name "\${2:-}" 2>/dev/null); do
           xdotool getwindowgeometry --shell "\$id" | tr '\n' ' '; echo
         done | awk '{
           for (i = 1; i <= NF; ++i) { split(\$i, kv, "="); v[kv[1]] = kv[2] }
           if (v["WIDTH"] < 16 || v["HEIGHT"] < 16) next
           if (v["WIDTH"] >= 1024 && v["HEIGHT"] >= 768) next
           x1 = v["X"]; y1 = v["Y"]; x2 = x1 + v["WIDTH"]; y2 = y1 + v["HEIGHT"]
           if (x1 < 0) x1 = 0; if (y1 < 0) y1 = 0
           if (n == 0 || x1 < l) l = x1; if (n == 0 || y1 < t) t = y1
           if (n == 0 || x2 > r) r = x2; if (n == 0 || y2 > b) b = y2
           ++n
         } END { if (n) printf "%dx%d+%d+%d", r - l, b - t, l, t }')
  if [ -z "\$box" ]; then echo "screenshots: no window to take for \$1" >&2; return 1; fi
  import -window root -crop "\$box" +repage "$out/\$1.png"
  echo "screenshots: $out/\$1.png (\$box)"
}

# 1. The settings dialog's tour.
\$host --ini "$work/settings.ini" "\$dll" "$work/tour.txt" &
pid=\$!
for stage in 1 2 3; do
  name=\$(echo "settings-page add-menu pattern-editor" | cut -d' ' -f\$stage)
  title=""
  [ \$stage -eq 3 ] && title="^Tolvo - Edit Zirrow RegEx Pattern\\\$"
  tries=0
  while [ ! -f "$work/ready-\$stage" ]; do
    tries=\$((tries + 1))
    if [ \$tries -gt 600 ]; then echo "screenshots: stage \$stage never showed" >&2; kill \$pid; exit 1; fi
    sleep 0.1
  done
  sleep 0.3
  shot "\$name" "\$title"
  touch "$work/done-\$stage"
done
wait \$pid

# 2. The interactive host: four clipboard texts, newest last, then its popup menu.
# From the work folder with a relative --ini, so the picture shows no temporary path.
cp "$work/settings.ini" "$work/refhost.ini"
(cd "$work" && exec \$host --interactive --print --ini ./refhost.ini "\$dll") >"$work/interactive.log" 2>&1 &
pid=\$!
tries=0
until window=\$(xdotool search --onlyvisible --name 'Tolvo reference host' 2>/dev/null | head -1) &&
      [ -n "\$window" ]; do
  tries=\$((tries + 1))
  if [ \$tries -gt 600 ]; then echo "screenshots: the interactive host never showed" >&2; exit 1; fi
  sleep 0.1
done
for text in "Write to jane.doe@example.org about the release" \
            "東京都港区芝公園4-2-8 (東京タワー)" \
            "https://tolvo.example.org/download is the new page" \
            "The crash is reported as Bug 351234, see there"; do
  printf '%s' "\$text" | xclip -selection clipboard -i
  sleep 0.7
done
xdotool mousemove --window "\$window" 160 120 click 3
sleep 0.7
xdotool key Down Down Down Right
sleep 0.7
shot interactive
# Closing: the popup menu's last item, Exit, as a user would.
xdotool key Escape Escape Escape
sleep 0.3
xdotool mousemove --window "\$window" 160 120 click 3
sleep 0.7
xdotool key Up Return
tries=0
while kill -0 \$pid 2>/dev/null; do
  tries=\$((tries + 1))
  if [ \$tries -gt 100 ]; then echo "screenshots: the interactive host did not exit" >&2; kill \$pid; break; fi
  sleep 0.1
done
wait \$pid
RUN
chmod +x "$work/run.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/run.sh" 2>&1 | grep -v '^X connection to .* broken'
