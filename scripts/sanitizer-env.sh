# Run-time settings of the sanitizer builds, for the scripts that run their
# programs (sourced, not run). Every finding fails the program that makes it.
SANITIZER_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Reports name functions, files and lines when llvm-symbolizer is at hand.
SYMBOLIZER=""
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  SYMBOLIZER=":external_symbolizer_path=/usr/lib/llvm-14/bin/llvm-symbolizer"
fi
# LeakSanitizer reports leaks at exit; the suppression file names the
# allocations of Qt and the system that are no leak of ours, each with why.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_init_order=1$SYMBOLIZER}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$SANITIZER_ROOT/tests/lsan.supp$SYMBOLIZER}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1$SYMBOLIZER}
# Debian's Qt is not built for ThreadSanitizer: memory calls made inside it
# are left unchecked, and the hand-overs of Qt's own that are still reported
# are named in the suppression file, each with why.
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$SANITIZER_ROOT/tests/tsan.supp$SYMBOLIZER}
