#!/usr/bin/env bash
# fuzz.sh - builds the libFuzzer targets (clang, ASan + UBSan) and runs them.
#
#   scripts/fuzz.sh TARGET SECONDS    run one target, e.g. scripts/fuzz.sh navigation 600
#   scripts/fuzz.sh all SECONDS       run every target in turn, SECONDS each
#   scripts/fuzz.sh list              name the targets
#
# Targets: every fuzz/fuzz_<name>.cpp (seeds in fuzz/corpus/<name>). A run starts from the
# seeds and from what earlier runs kept in $build/corpus/<name>; new inputs go there, never
# into the repository (copy a useful one into fuzz/corpus/<name> by hand). A failing input is
# written to $build/findings/<name>/ and the run ends non-zero; replay it with:
# $build/fuzz/fuzz_<name> FILE
#
# Environment: ZIRROW_BUILD_DIR  build folders' parent (default <repo>/build); this script
#                                uses its folder "fuzz".
#              FUZZ_JOBS         parallel fuzzing processes per target (default 1)
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZIRROW_BUILD_DIR:-$repo/build}/fuzz
# Every fuzz/fuzz_<name>.cpp is a target (fuzz/CMakeLists.txt builds each one).
targets=()
for source in "$repo"/fuzz/fuzz_*.cpp; do
  [[ -e $source ]] || continue
  name=${source##*/fuzz_}
  targets+=("${name%.cpp}")
done

usage() {
  sed -n '2,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
  exit 2
}

if [[ ${1-} == -h || ${1-} == --help ]]; then
  sed -n '2,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
  exit 0
fi
[[ $# -ge 1 ]] || usage
if [[ $1 == list ]]; then
  [[ ${#targets[@]} -gt 0 ]] && printf '%s\n' "${targets[@]}"
  exit 0
fi
[[ $# -eq 2 && $2 =~ ^[0-9]+$ && $2 -gt 0 ]] || usage
if [[ $1 == all ]]; then
  chosen=("${targets[@]}")
else
  chosen=("$1")
  [[ " ${targets[*]} " == *" $1 "* ]] || { echo "fuzz.sh: no target '$1'" >&2; usage; }
fi
seconds=$2

if ! log=$(cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZIRROW_FUZZ=ON 2>&1); then
  echo "$log" >&2
  echo "fuzz.sh: configure failed" >&2
  exit 1
fi
cmake --build "$build" --target fuzz_all || { echo "fuzz.sh: build failed" >&2; exit 1; }

# More than one process per target: libFuzzer's -jobs, with its logs in the build folder.
parallel=()
if [[ ${FUZZ_JOBS:-1} -gt 1 ]]; then
  parallel=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")
  cd "$build" || exit 1
fi

# ZIRROW_FUZZ_SEED fixes libFuzzer's seed, so that a short run (the test command's) walks the
# same inputs every time and a red run is a regression, not luck; a long run without it
# explores afresh.
seed=()
[[ -n ${ZIRROW_FUZZ_SEED:-} ]] && seed=(-seed="$ZIRROW_FUZZ_SEED")

failed=0
for name in "${chosen[@]}"; do
  corpus=$build/corpus/$name
  findings=$build/findings/$name
  mkdir -p "$corpus" "$findings"
  echo "==== fuzz $name: ${seconds}s ===="
  # -timeout: one input may take at most 10 s (a hang is a finding); -rss_limit_mb: memory
  # exhaustion is a finding too. Texts longer than a few hundred bytes find nothing new here
  # and slow every regular expression down.
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=1024 -timeout=10 \
    -rss_limit_mb=2048 "${parallel[@]}" "${seed[@]}" -artifact_prefix="$findings/" -print_final_stats=1 \
    "$corpus" "$repo/fuzz/corpus/$name" 2>&1 | grep -vE '^#[0-9]+.*(NEW|REDUCE|pulse)' 
  rc=${PIPESTATUS[0]}
  if [[ $rc -ne 0 ]]; then
    echo "fuzz $name: FAILED (exit $rc); inputs in $findings"
    failed=$((failed + 1))
  else
    echo "fuzz $name: passed"
  fi
done
[[ $failed -eq 0 ]]
