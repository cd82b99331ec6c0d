#!/usr/bin/env bash
# Long fuzz runs on demand: builds the MZO_FUZZ build (build-asan/, shared
# with the sanitizer pass) and runs every fuzz target of fuzz/ one after the
# other, each for the given seconds (default 600), then prints the executions
# of each. A target stops at its first finding; the input that found it is
# kept in build-asan/fuzz/artifacts/ and the script fails.
#   scripts/fuzz.sh [seconds-per-target] [target…]
# Every run starts from the seeds in fuzz/corpus/<target>/ and from what
# earlier runs found (build-asan/fuzz/found/<target>/). FUZZ_RUNS=<n> also
# ends each target after n executions (e.g. FUZZ_RUNS=10000000 scripts/fuzz.sh 3600).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-600}
if [ $# -gt 0 ]; then shift; fi
BUILD_DIR=${BUILD_DIR:-build-asan}
export BUILD_DIR
source scripts/sanitizer-env.sh

if [ $# -gt 0 ]; then
  TARGETS=("$@")
else
  TARGETS=()
  for source in fuzz/fuzz_*.cpp; do
    TARGETS+=("$(basename "$source" .cpp)")
  done
fi
scripts/build-sanitizers.sh address "${TARGETS[@]}"

mkdir -p "$BUILD_DIR/fuzz/artifacts"
SUMMARY=()
FAILED=0
for target in "${TARGETS[@]}"; do
  found="$BUILD_DIR/fuzz/found/$target"
  log="$BUILD_DIR/fuzz/$target.log"
  mkdir -p "$found"
  options=(-max_total_time="$SECONDS_PER_TARGET" -timeout=25 -print_final_stats=1
           -artifact_prefix="$BUILD_DIR/fuzz/artifacts/$target-")
  if [ -f "fuzz/$target.dict" ]; then options+=(-dict="fuzz/$target.dict"); fi
  if [ -n "${FUZZ_RUNS:-}" ]; then options+=(-runs="$FUZZ_RUNS"); fi
  echo "== $target: $SECONDS_PER_TARGET s (log: $log)"
  status=0
  "$BUILD_DIR/fuzz/$target" "${options[@]}" "$found" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  line="$target: ${runs:-?} executions in ${time:-?} s"
  if [ "$status" != 0 ]; then
    line+=", FINDING (exit status $status): see $log and $BUILD_DIR/fuzz/artifacts/"
    FAILED=1
  fi
  echo "$line"
  SUMMARY+=("$line")
done
echo "== Executions per target"
printf '%s\n' "${SUMMARY[@]}"
exit "$FAILED"
