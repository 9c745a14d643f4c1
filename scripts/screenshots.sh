#!/bin/sh
# screenshots.sh - pictures of the settings page, its Add menu and the pattern editor.
#
# Builds the win32 configuration, then runs the reference host under Xvfb with a script that
# opens the settings dialog in "tour" mode: for each stage the host signals ready-N, this
# script takes the picture of the whole Xvfb screen (imagemagick's import) and answers done-N.
# The PNGs land in docs/images/.
# --help: the comment above, and nothing is built or run.
case ${1-} in
  -h|--help)
    echo "usage: scripts/screenshots.sh"
    awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "$0"
    exit 0 ;;
esac
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZIRROW_SCREENSHOT_BUILD:-${ZIRROW_BUILD_DIR:-$root/build}/screenshots}
out=$root/docs/images
mkdir -p "$out"

if [ ! -f "$build/build.ninja" ]; then
  cmake --preset win32 -B "$build" >/dev/null
fi
cmake --build "$build" --target zirrow_dll refhost >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/host/samples/demo-settings.ini" "$work/settings.ini"
cat > "$work/tour.txt" <<SCRIPT
history "see http://example.org/zirrow for details"
settings $work/settings.ini Zirrow tour $work
SCRIPT

cat > "$work/run.sh" <<RUN
#!/bin/sh
"$root/cmake/wine-run.sh" "$build/wineprefix" "$build/host/refhost.exe" \
    --ini "$work/settings.ini" "$build/src/plugin/win32/Zirrow.tvc" "$work/tour.txt" &
host=\$!
for stage in 1 2 3; do
  name=\$(echo "settings-page add-menu pattern-editor" | cut -d' ' -f\$stage)
  tries=0
  while [ ! -f "$work/ready-\$stage" ]; do
    tries=\$((tries + 1))
    if [ \$tries -gt 600 ]; then echo "screenshots: stage \$stage never showed" >&2; kill \$host; exit 1; fi
    sleep 0.1
  done
  import -window root -crop 720x520+0+0 "$out/\$name.png"
  echo "screenshots: $out/\$name.png"
  touch "$work/done-\$stage"
done
wait \$host
RUN
chmod +x "$work/run.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/run.sh"
