#!/bin/sh
# wine-fonts.sh - gives a Wine prefix the fonts that pictures of Windows windows need.
#
#   scripts/wine-fonts.sh PREFIX
#
# Wine draws the caption buttons (minimise, maximise, close) and the menu arrows and check
# marks with glyphs of the Marlett font; a prefix without it shows the letters "0 1 r" there
# instead. Debian's fonts-wine ships Wine's own Marlett and Tahoma (which MS Shell Dlg, the
# menus' and message boxes' font, stands for), but Wine does not look in that folder, so they
# are copied into the prefix's C:\windows\Fonts. The dialogs' MS Sans Serif keeps the face
# that fontconfig gives it (Liberation Sans): Wine's own is wider, and labels sized for
# Windows would be cut. Neither face has CJK glyphs: the prefix links both to WenQuanYi Micro
# Hei (Debian's fonts-wqy-microhei), so Chinese, Japanese and Korean text shows instead of
# boxes. Only faces that exist are linked: a link for a missing face would make the CJK font
# stand in for all of it. Edit controls draw through Uniscribe, which falls back not along
# these links but to the CJK faces of Windows (Microsoft YaHei, MS Gothic, Malgun Gothic...):
# those names, absent here, are substituted by the same font.
# Creates the prefix when it does not exist yet (cmake/wine-run.sh); safe to run again.
set -eu

if [ $# -ne 1 ] || [ "$1" = --help ] || [ "$1" = -h ]; then
  sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
  [ $# -eq 1 ] && exit 0 || exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=$1

wine_fonts=/usr/share/wine/fonts
marlett=$wine_fonts/marlett.ttf
cjk=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
liberation=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
for font in "$marlett" "$wine_fonts/tahoma.ttf" "$wine_fonts/tahomabd.ttf" "$liberation" "$cjk"; do
  [ -f "$font" ] || { echo "wine-fonts: $font is missing (scripts/bootstrap.sh installs it)" >&2; exit 1; }
done

# Creates the prefix on first use. The wineserver that this starts (and Wine's desktop
# process, without a display here) must be gone before the caller runs a window on its
# display, so every way out of this script waits for it.
trap 'WINEPREFIX=$prefix wineserver -w 2>/dev/null || true' EXIT
"$root/cmake/wine-run.sh" "$prefix" cmd /c exit </dev/null >/dev/null 2>&1 || true
fonts=$prefix/drive_c/windows/Fonts
[ -d "$fonts" ] || { echo "wine-fonts: no folder $fonts in the Wine prefix" >&2; exit 1; }
# The stamp names what this script puts in; a prefix set up by an older version is redone.
stamp="fonts links substitutes"
[ "$(cat "$prefix/.zirrow-fonts" 2>/dev/null)" = "$stamp" ] && cmp -s "$marlett" "$fonts/marlett.ttf" &&
  cmp -s "$cjk" "$fonts/wqy-microhei.ttc" && exit 0

cp "$marlett" "$wine_fonts/tahoma.ttf" "$wine_fonts/tahomabd.ttf" "$fonts/"
cp "$cjk" "$fonts/wqy-microhei.ttc"
{
  echo 'REGEDIT4'
  echo
  echo '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\Fonts]'
  echo '"Marlett (TrueType)"="marlett.ttf"'
  echo '"Tahoma (TrueType)"="tahoma.ttf"'
  echo '"Tahoma Bold (TrueType)"="tahomabd.ttf"'
  echo '"WenQuanYi Micro Hei & WenQuanYi Micro Hei Mono (TrueType)"="wqy-microhei.ttc"'
  echo
  echo '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]'
  for face in Tahoma "Liberation Sans"; do
    # A multi-string value, "file,face" and the closing empty string, as bytes in hex.
    printf '"%s"=hex(7):%s\n' "$face" \
      "$(printf 'wqy-microhei.ttc,WenQuanYi Micro Hei\000\000' |
         od -An -v -tx1 | tr -s ' \n' ',' | sed 's/^,//; s/,$//')"
  done
  echo
  echo '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]'
  for face in "Microsoft YaHei" "Microsoft JhengHei" SimSun NSimSun SimHei MingLiU PMingLiU \
              "MS Gothic" "MS PGothic" "MS UI Gothic" "MS Mincho" Meiryo "Yu Gothic" \
              "Malgun Gothic" Gulim Batang; do
    printf '"%s"="WenQuanYi Micro Hei"\n' "$face"
  done
} >"$prefix/zirrow-fonts.reg"
"$root/cmake/wine-run.sh" "$prefix" regedit /S "$(printf '%s' "$prefix/zirrow-fonts.reg" |
  sed 's|^|Z:|; s|/|\\|g')" </dev/null >/dev/null 2>&1
printf '%s\n' "$stamp" >"$prefix/.zirrow-fonts"
echo "wine-fonts: Wine's fonts and WenQuanYi Micro Hei (linked to the dialog fonts) in $prefix"
