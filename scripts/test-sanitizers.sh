#!/usr/bin/env bash
# The sanitizer pass: builds the program and the tests with clang-14 and
# sanitizers (scripts/build-sanitizers.sh) and runs every test once that way.
#   scripts/test-sanitizers.sh [address] [ctest arguments…]
#       AddressSanitizer with LeakSanitizer and UndefinedBehaviorSanitizer;
#       the tests include a short run of each fuzz target (CTest label
#       "fuzz"). This is the pass CI runs.
#   scripts/test-sanitizers.sh thread [ctest arguments…]
#       ThreadSanitizer, on demand (e.g. thread -R test_workers).
# The whole pass is time-boxed (SANITIZER_TIME_BOX seconds, 900 by default):
# a hang fails it instead of running on.
set -euo pipefail
cd "$(dirname "$0")/.."
KIND=address
if [ $# -gt 0 ] && [[ "$1" != -* ]]; then KIND=$1; shift; fi
case "$KIND" in
  address) BUILD_DIR=${BUILD_DIR:-build-asan} ;;
  thread) BUILD_DIR=${BUILD_DIR:-build-tsan} ;;
  *) echo "Unknown sanitizer kind '$KIND': address or thread" >&2; exit 2 ;;
esac
export BUILD_DIR
source scripts/sanitizer-env.sh
export QT_QPA_PLATFORM=offscreen

TIME_BOX=${SANITIZER_TIME_BOX:-900}
DEADLINE=$((SECONDS + TIME_BOX))
# Runs a step in what is left of the time box; a step that overruns it is
# killed with everything it started, and the pass fails.
time_boxed() {
  local left=$((DEADLINE - SECONDS))
  local status=0
  if [ "$left" -le 0 ]; then left=1; fi
  timeout --kill-after=30 "$left" "$@" || status=$?
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    echo "The sanitizer pass overran its time box of $TIME_BOX s during: $*" >&2
  fi
  return "$status"
}

time_boxed scripts/build-sanitizers.sh "$KIND"
time_boxed ctest --test-dir "$BUILD_DIR" --output-on-failure "$@"
