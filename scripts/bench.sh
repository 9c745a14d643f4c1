#!/usr/bin/env bash
# bench.sh - the benchmark of the navigation engine; writes its figures into docs/.
#
#   1. builds bench/regex_bench natively in Release (-O2) in <build>/bench
#   2. runs it once: the plain algorithm, our engine, the library's Perl mode and two peers
#      (PCRE2 with its JIT, RE2: the benchmark's only) over the same
#      scenarios; prints the table and writes docs/performance-table.csv, the worst entry and
#      trigger per text into docs/performance-bound.csv, and the whole output into
#      docs/performance-run.txt
#   3. counts instructions under callgrind for one 13-preset trigger on 1 KB and 100 KB of
#      prose, per engine: docs/performance-callgrind.csv (stable on a noisy machine)
#   4. plots time against text size (log-log): docs/performance.png (the plain algorithm, our
#      engine, the Perl mode) and docs/performance-peers.png (our engine, PCRE2 with its JIT,
#      RE2 and the floor of one scan of the text per entry)
#   5. times the 13-preset trigger through the real 32-bit Zirrow.tvc under Wine (the win32
#      build in <build>/bench-win, refhost playing bench/wine-triggers.txt under xvfb-run):
#      docs/performance-wine.txt
#   6. the hostile entries (back-references, a possessive repeat, a lead's long run), each
#      alone, natively (docs/performance-hostile.csv) and through the DLL under Wine
#      (docs/performance-wine-hostile.txt; "baseline" is an entry that is decided at once, so
#      its time is the trigger's own handling of the text)
#   7. expressions with groups inside repeats, alternatives and groups, each alone on 1 KB,
#      1 MB and 16 MB of a text it matches: docs/performance-nested.csv
#   8. counted repeats in the thousands of short alternations, each compiled afresh (compile,
#      first and steady match, the plain algorithm): docs/performance-counted.csv
#
# Arguments go to the benchmark (e.g. --benchmark_filter=prose-start). Environment:
# ZIRROW_BUILD_DIR as for scripts/test.sh; ZIRROW_BENCH_CPUS, a taskset list of processors
# (e.g. 12-14) that the Wine runs are kept on: on a shared machine, cores nobody else uses
# give figures that do not move with the load.
# --help: the comment above, and nothing is built or run.
if [[ ${1-} == -h || ${1-} == --help ]]; then
  echo "usage: scripts/bench.sh [BENCHMARK ARGUMENTS...]"
  awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "${BASH_SOURCE[0]}"
  exit 0
fi
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZIRROW_BUILD_DIR:-$repo/build}/bench
docs=$repo/docs
cd "$repo"

bash "$repo/scripts/bootstrap.sh"
for tool in valgrind python3 convert; do
  command -v "$tool" >/dev/null 2>&1 || { echo "bench: error: $tool is needed" >&2; exit 1; }
done

cmake --preset native -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target regex_bench
bench=$build/bench/regex_bench
mkdir -p "$docs"

"$bench" --table="$docs/performance-table.csv" --bound="$docs/performance-bound.csv" \
  --hostile="$docs/performance-hostile.csv" --nested="$docs/performance-nested.csv" \
  --counted="$docs/performance-counted.csv" "$@" | tee "$docs/performance-run.txt"

echo "size,engine,instructions" >"$docs/performance-callgrind.csv"
out=$(mktemp)
for size in 1024 102400; do
  for engine in reference project perl; do
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect=benchMeasured \
      "$bench" --callgrind="$size:$engine" >/dev/null 2>&1
    count=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p; s/^totals: *\([0-9]*\).*/\1/p' "$out" | tail -1)
    echo "$size,$engine,$count" | tee -a "$docs/performance-callgrind.csv"
  done
done
rm -f "$out"

python3 "$repo/bench/plot.py" "$docs/performance-table.csv" "$docs/performance.png"
python3 "$repo/bench/plot.py" --peers "$docs/performance-table.csv" "$docs/performance-peers.png"

# The 32-bit DLL under Wine: the 13 presets as the live list (navigateAll), timed by refhost.
win=${ZIRROW_BUILD_DIR:-$repo/build}/bench-win
pin=()
if [[ -n ${ZIRROW_BENCH_CPUS-} ]]; then
  command -v taskset >/dev/null 2>&1 || { echo "bench: error: taskset is needed" >&2; exit 1; }
  pin=(taskset -c "$ZIRROW_BENCH_CPUS")
fi
cmake --preset win32 -B "$win" >/dev/null
cmake --build "$win" --target zirrow_dll refhost
ini=$win/wine-presets.ini
"$bench" --presets-ini="$ini"
"${pin[@]}" xvfb-run -a -s "-screen 0 1024x768x24" sh "$repo/cmake/wine-run.sh" "$win/wineprefix" \
  "$win/host/refhost.exe" --ini "$ini" "$win/src/plugin/win32/Zirrow.tvc" \
  "$repo/bench/wine-triggers.txt" 2>&1 | grep -v "^X connection" | tee "$docs/performance-wine.txt"

# The hostile entries through the DLL, each alone: their texts and settings from the benchmark.
mkdir -p "$win/hostile"
"$bench" --hostile-wine="$win/hostile"
"${pin[@]}" xvfb-run -a -s "-screen 0 1024x768x24" sh "$repo/cmake/wine-run.sh" "$win/wineprefix" \
  "$win/host/refhost.exe" --ini "$win/hostile/hostile.ini" "$win/src/plugin/win32/Zirrow.tvc" \
  "$win/hostile/hostile-triggers.txt" 2>&1 | grep -v "^X connection" \
  | tee "$docs/performance-wine-hostile.txt"

echo "bench: wrote docs/performance-table.csv, performance-bound.csv, performance-callgrind.csv," \
  "performance.png, performance-wine.txt, performance-hostile.csv, performance-wine-hostile.txt"
