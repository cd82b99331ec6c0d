#!/usr/bin/env bash
# The sanitizer pass: builds the program and the tests with clang-14 and
# sanitizers (scripts/build-sanitizers.sh) and runs every test once that way.
#   scripts/test-sanitizers.sh [address] [ctest arguments…]
#       AddressSanitizer with LeakSanitizer and UndefinedBehaviorSanitizer;
#       the tests include a short run of each fuzz target (CTest label
#       "fuzz"). This is the pass CI runs.
#   scripts/test-sanitizers.sh thread [ctest arguments…]
#       ThreadSanitizer, on demand (e.g. thread -R test_workers).
# The tests are time-boxed (SANITIZER_TIME_BOX seconds, 1800 by default; each
# test has its own CTest timeout besides): a hang fails the pass instead of
# running on. The build is not boxed: a busy machine slows it, it does not hang.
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

TIME_BOX=${SANITIZER_TIME_BOX:-1800}
began=$SECONDS
scripts/build-sanitizers.sh "$KIND"
echo "sanitizer build: $((SECONDS - began)) s"

began=$SECONDS
status=0
timeout --kill-after=30 "$TIME_BOX" ctest --test-dir "$BUILD_DIR" --output-on-failure "$@" || status=$?
if [ "$status" = 124 ] || [ "$status" = 137 ]; then
  echo "The sanitizer tests overran their time box of $TIME_BOX s" >&2
fi
echo "sanitizer tests: $((SECONDS - began)) s"
exit "$status"
