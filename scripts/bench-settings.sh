#!/usr/bin/env bash
# bench-settings.sh - times loading and saving a long pattern list, natively and under Wine;
# writes docs/performance-settings.txt.
#
#   scripts/bench-settings.sh [ENTRIES [HUGE]]     (default 10000 and 250000)
#
# Builds bench/settings (settings_bench) natively in Release in <build>/bench-settings and in
# the win32 configuration in <build>/bench-settings-win, and runs both on the same list: load,
# a save of unchanged settings, a save with one entry changed, one with every entry changed
# and one with the first entry deleted (see bench/settings/SettingsBench.cpp); then, on a list
# of HUGE entries, only the load and the unchanged save, which must keep the whole list.
# Environment: ZIRROW_BUILD_DIR as for scripts/test.sh.
# --help: the comment above, and nothing is built or run.
if [[ ${1-} == -h || ${1-} == --help ]]; then
  echo "usage: scripts/bench-settings.sh [ENTRIES [HUGE]]"
  awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "${BASH_SOURCE[0]}"
  exit 0
fi
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
root=${ZIRROW_BUILD_DIR:-$repo/build}
entries=${1:-10000}
huge=${2:-250000}
out=$repo/docs/performance-settings.txt
cd "$repo"

bash "$repo/scripts/bootstrap.sh"
native=$root/bench-settings
win=$root/bench-settings-win
cmake --preset native -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" --target settings_bench
cmake --preset win32 -B "$win" >/dev/null
cmake --build "$win" --target settings_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  echo "settings load and save, $entries entries ($(date -u +%Y-%m-%d), $(nproc) cores)"
  echo
  echo "native (the private-profile stand-in):"
  "$native/bench/settings/settings_bench" --entries "$entries" --file "$work/native.ini"
  echo
  echo "win32 under Wine (Wine's profile functions):"
  sh "$repo/cmake/wine-run.sh" "$win/wineprefix" "$win/bench/settings/settings_bench.exe" \
    --entries "$entries" --file "Z:$work/wine.ini" </dev/null
  echo
  echo "$huge entries, load and unchanged save only; native:"
  "$native/bench/settings/settings_bench" --entries "$huge" --file "$work/native.ini" \
    --unchanged-only
  echo
  echo "win32 under Wine:"
  sh "$repo/cmake/wine-run.sh" "$win/wineprefix" "$win/bench/settings/settings_bench.exe" \
    --entries "$huge" --file "Z:$work/wine.ini" --unchanged-only </dev/null
} | tee "$out"
echo "bench-settings: wrote $out"
