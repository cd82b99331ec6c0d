#!/usr/bin/env bash
# Configures and builds with clang-14 and sanitizers. Arguments: the kind,
# then, if any, the targets to build (without them everything is built).
#   address (default)  the MZO_FUZZ build in build-asan/: AddressSanitizer
#                      with LeakSanitizer, UndefinedBehaviorSanitizer, and the
#                      fuzz targets of fuzz/
#   thread             ThreadSanitizer in build-tsan/
# Set BUILD_DIR to use another directory. No benchmarks: they measure speed,
# which a sanitizer build does not show.
set -euo pipefail
cd "$(dirname "$0")/.."
KIND=${1:-address}
if [ $# -gt 0 ]; then shift; fi
case "$KIND" in
  address) BUILD_DIR=${BUILD_DIR:-build-asan}; KIND_OPTIONS=(-DMZO_FUZZ=ON) ;;
  thread) BUILD_DIR=${BUILD_DIR:-build-tsan}; KIND_OPTIONS=(-DMZO_FUZZ=OFF -DMZO_SANITIZE=thread) ;;
  *) echo "Unknown sanitizer kind '$KIND': address or thread" >&2; exit 2 ;;
esac
# -O1 with line tables: quick to build, fast enough to run, and every report
# names its files and lines.
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" "${KIND_OPTIONS[@]}" \
  -DMZO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$BUILD_DIR" -j"$(nproc)" --target "$@"
else
  cmake --build "$BUILD_DIR" -j"$(nproc)"
fi
