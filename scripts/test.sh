#!/usr/bin/env bash
# test.sh - builds both configurations and runs every test ring; the README's test command.
#
#   1. native       the unit tests, built with g++, run in parallel
#   2. win32        the same unit tests (and the Wine integration/UI tests) cross-built with
#                   mingw-w64 and run under Wine, one at a time, inside xvfb-run
#   3. native-asan  the unit tests under AddressSanitizer + UndefinedBehaviorSanitizer (clang)
#   4. fuzz         every libFuzzer target (scripts/fuzz.sh) for a short fixed time, so that a
#                   regression shows; each target counts as one test
#
# Steps over the built programs, after the win32 ring (each counts its own tests):
#   cookbook        every examples/*.tcf's sample tests through the native tester and through
#                   the Windows tester under Wine (scripts/check-cookbook.sh); one test a
#                   fragment and tester
#   guide           every example of docs/user-guide.md run through the native tester, and
#                   its cmd.exe forms through the Windows tester under Wine
#                   (scripts/check-guide.sh); one test an example
#   package         scripts/package.sh builds build/dist/zirrow-VERSION-win32.zip, which is
#                   unpacked into an empty folder: its file list, checksums, CRLF line ends
#                   and links, try-zirrow.cmd, the packaged tester under Wine on the packaged
#                   cookbook, and the packaged host loading the packaged plug-in
#                   (scripts/check-package.sh)
#   package-check   that check on a broken copy of the zip must fail where it is broken
#                   (tests/tools/package-check-fails.sh); one test
#   format          every tracked *.cpp and *.h laid out by .clang-format
#                   (scripts/format.sh --check); one test
#
# Every ring runs even when an earlier one fails. The exit code is non-zero when anything
# failed, and the last line printed is "N passed, N failed, N skipped", summed over the rings.
# Nothing that proves nothing passes: a ring that does not configure, whose build fails, or
# whose ctest finds no test adds one failure; a test whose program is missing fails (ctest's
# "Not Run"); a GoogleTest program in which a test skipped counts as skipped, not passed
# (tests/TestMain.cpp), and with CI=true any skip fails the run.
#
# Environment: ZIRROW_BUILD_DIR  where the build folders go (default: <repo>/build), one
#                                folder per configuration, named after its preset.
#              ZIRROW_FUZZ_SECONDS  seconds per fuzz target (default 20)
#              CI              "true": a skipped test fails the run
# --help: the comment above, and nothing is built or run.
if [[ ${1-} == -h || ${1-} == --help ]]; then
  echo "usage: scripts/test.sh"
  awk 'NR == 1 { next } /^#/ { sub(/^# ?/, ""); print; next } { exit }' "${BASH_SOURCE[0]}"
  exit 0
fi
if [[ $# -gt 0 ]]; then
  echo "test: unknown argument $1 (see --help)" >&2
  exit 2
fi
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=${ZIRROW_BUILD_DIR:-$repo/build}
jobs=$(nproc 2>/dev/null || echo 2)
cd "$repo"

total_passed=0
total_failed=0
total_skipped=0
summary=()

finish() {
  echo
  echo "==== summary ===="
  local line
  for line in "${summary[@]}"; do
    echo "$line"
  done
  local ok=1
  [[ $total_failed -eq 0 ]] || ok=0
  if [[ ${CI:-} == true && $total_skipped -gt 0 ]]; then
    echo "CI: $total_skipped skipped test(s) fail the run: what CI does not run, it does not prove"
    ok=0
  fi
  echo "$total_passed passed, $total_failed failed, $total_skipped skipped"
  [[ $ok -eq 1 ]]
  exit
}

if ! bash "$repo/scripts/bootstrap.sh"; then
  summary+=("bootstrap    FAILED: the packages above are needed for every ring")
  total_failed=$((total_failed + 1))
  finish
fi

# run_ring NAME CTEST_PREFIX... -- CTEST_ARGS...
# Configures and builds the preset NAME in $build_root/NAME, then runs its ctest (through the
# given command prefix, e.g. xvfb-run) and adds its counts to the totals.
run_ring() {
  local name=$1
  shift
  local prefix=()
  while [[ $1 != -- ]]; do
    prefix+=("$1")
    shift
  done
  shift
  local dir=$build_root/$name
  local log=$dir/ctest.log
  local start=$SECONDS

  echo
  echo "==== $name: configure and build ($dir) ===="
  if ! cmake --preset "$name" -B "$dir"; then
    summary+=("$(printf '%-12s FAILED to configure (%ds)' "$name" $((SECONDS - start)))")
    total_failed=$((total_failed + 1))
    return
  fi
  # Keep going past a broken target: the tests that did build still run, and ctest reports
  # the missing ones as not run.
  local build_note="" build_failed=0
  if ! cmake --build "$dir" --parallel "$jobs" -- -k 0; then
    build_note="; the build FAILED"
    build_failed=1
  fi

  echo
  echo "==== $name: tests ===="
  "${prefix[@]}" ctest --test-dir "$dir" --output-on-failure "$@" </dev/null 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}

  local passed=0 failed=0 skipped=0 result
  result=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  if [[ -n $result ]]; then
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$result")
    local count
    count=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$result")
    # ctest counts a skipped test among the passed ones; here it is neither.
    skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .+ \((Skipped|Disabled)\)$' "$log")
    passed=$((count - failed - skipped))
    if [[ $skipped -gt 0 ]]; then
      result="$result; skipped:$(grep -E '^[[:space:]]+[0-9]+ - .+ \((Skipped|Disabled)\)$' "$log" \
        | sed -E 's/^[[:space:]]+[0-9]+ - (.+) \((Skipped|Disabled)\)$/ \1/' | tr -d '\n')"
      # Which GoogleTest cases skipped, and why (the output of skipped programs is not shown).
      grep -hE '^\[  SKIPPED \] [A-Za-z_]' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null \
        | sort -u | sed 's/^/  /'
    fi
  elif grep -q 'No tests were found' "$log"; then
    result="ctest found no tests: an empty ring proves nothing"
    failed=1
  else
    result="ctest ended without a result (exit code $rc)"
    failed=1
  fi
  if [[ $rc -ne 0 && $failed -eq 0 ]]; then
    result="$result; ctest exit code $rc"
    failed=1
  fi
  failed=$((failed + build_failed))
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  total_skipped=$((total_skipped + skipped))
  summary+=("$(printf '%-12s %d passed, %d failed, %d skipped (%ds)  %s%s' "$name" "$passed" \
    "$failed" "$skipped" $((SECONDS - start)) "$result" "$build_note")")
}

run_ring native -- -j "$jobs"
# Wine's tests share one wineserver: one at a time. xvfb-run gives the UI tests a display.
run_ring win32 xvfb-run -a -s "-screen 0 1024x768x24" -- -j 1
run_ring native-asan -- -j "$jobs"

# add_step NAME PASSED FAILED START [NOTE]: adds one step's counts to the totals and the summary.
add_step() {
  total_passed=$((total_passed + $2))
  total_failed=$((total_failed + $3))
  summary+=("$(printf '%-12s %d passed, %d failed, 0 skipped (%ds)%s' "$1" "$2" "$3" \
    $((SECONDS - $4)) "${5:+  $5}")")
}

# step_counts LOG: "PASSED FAILED" from the last "N passed, N failed" line of LOG, or "0 1"
# when there is none (the step ended before it counted).
step_counts() {
  local line
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$1" | tail -1)
  if [[ -z $line ]]; then
    echo "0 1"
  else
    sed -E 's/^([0-9]+) passed, ([0-9]+) failed.*/\1 \2/' <<<"$line"
  fi
}

# run_cookbook_step: the cookbook's sample tests, native and under Wine.
run_cookbook_step() {
  local start=$SECONDS log=$build_root/cookbook.log passed=0 failed=0 p f
  echo
  echo "==== cookbook: examples/*.tcf through the native and the Windows tester ===="
  {
    echo "native tester:"
    "$repo/scripts/check-cookbook.sh" "$build_root/native/tools/zirrow-tester" "$repo/examples"
  } </dev/null 2>&1 | tee "$log"
  read -r p f < <(step_counts "$log")
  passed=$((passed + p)); failed=$((failed + f))
  {
    echo "Windows tester under Wine:"
    "$repo/scripts/check-cookbook.sh" --wine "$build_root/win32/wineprefix" \
      "$build_root/win32/tools/zirrow-tester.exe" "$repo/examples"
  } </dev/null 2>&1 | tee "$log"
  read -r p f < <(step_counts "$log")
  passed=$((passed + p)); failed=$((failed + f))
  add_step cookbook "$passed" "$failed" "$start"
}
run_cookbook_step

# run_guide_step: the user guide's examples, so the guide cannot go stale.
run_guide_step() {
  local start=$SECONDS log=$build_root/guide.log p f
  echo
  echo "==== guide: the examples of docs/user-guide.md ===="
  # The cmd.exe forms of the examples run with the Windows tester under Wine.
  "$repo/scripts/check-guide.sh" "$build_root/native/tools/zirrow-tester" \
    "$repo/docs/user-guide.md" --wine "$build_root/win32/wineprefix" \
    "$build_root/win32/tools/zirrow-tester.exe" </dev/null 2>&1 | tee "$log"
  read -r p f < <(step_counts "$log")
  add_step guide "$p" "$f" "$start"
}
run_guide_step

# run_package_step: the release package, built and then tried from an empty folder.
run_package_step() {
  local start=$SECONDS log=$build_root/package.log zip p f
  echo
  echo "==== package: build the release zip, unpack it and try it ===="
  if ! zip=$("$repo/scripts/package.sh" --build-dir "$build_root/win32" \
               --out "$build_root/dist" </dev/null | tail -n 1) || [[ ! -f $zip ]]; then
    add_step package 0 1 "$start" "scripts/package.sh FAILED"
    return
  fi
  "$repo/scripts/check-package.sh" "$zip" "$build_root/win32/wineprefix" </dev/null 2>&1 |
    tee "$log"
  read -r p f < <(step_counts "$log")
  add_step package "$p" "$f" "$start" "$(basename "$zip")"
  # The check itself must catch a broken package (a missing, a stray and an LF file).
  start=$SECONDS
  "$repo/tests/tools/package-check-fails.sh" "$zip" "$build_root/win32/wineprefix" </dev/null \
    2>&1 | tee "$log"
  read -r p f < <(step_counts "$log")
  add_step package-check "$p" "$f" "$start"
}
run_package_step

# run_format_step: the sources' layout, as .clang-format says; one test.
run_format_step() {
  local start=$SECONDS
  echo
  echo "==== format: the sources laid out by .clang-format ===="
  if "$repo/scripts/format.sh" --check </dev/null; then
    add_step format 1 0 "$start"
  else
    add_step format 0 1 "$start" "scripts/format.sh FILE... lays them out"
  fi
}
run_format_step

# run_fuzz_ring: each target of scripts/fuzz.sh for ZIRROW_FUZZ_SECONDS (default 20) seconds,
# with a fixed seed (ZIRROW_FUZZ_SEED, default 1) so the short run is repeatable.
run_fuzz_ring() {
  local seconds=${ZIRROW_FUZZ_SECONDS:-20} start=$SECONDS passed=0 failed=0 failures=""
  local name names
  echo
  echo "==== fuzz: every target for ${seconds}s ===="
  names=$("$repo/scripts/fuzz.sh" list)
  if [[ -z $names ]]; then
    failed=1
    failures=" (no targets: fuzz/ holds no fuzz_*.cpp)"
  fi
  for name in $names; do
    if ZIRROW_FUZZ_SEED=${ZIRROW_FUZZ_SEED:-1} "$repo/scripts/fuzz.sh" "$name" "$seconds" \
      </dev/null; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      failures="$failures $name"
    fi
  done
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  summary+=("$(printf '%-12s %d passed, %d failed (%ds)%s' fuzz "$passed" "$failed" \
    $((SECONDS - start)) "${failures:+  failed:$failures}")")
}
run_fuzz_ring

finish
