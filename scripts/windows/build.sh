#!/usr/bin/env bash
# Builds the Windows program on this Debian machine: the toolchain (once, into
# the cache outside the repository; see toolchain.sh), then the program,
# mzo-sim and the tests with MinGW-w64 into build-windows/ (set MZO_WIN_BUILD
# to change), then the zip and the installer into dist/ (see package.sh).
# The maker's contacts for «О программе» come from the environment variables
# MZO_MAKER_SITE, MZO_SUPPORT_EMAIL and MZO_OFFICE_PHONE (kept in the build's
# cache once given); MZO_RELEASE=1 refuses, before the long build, to make a
# release without them.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/windows/env.sh
start=$SECONDS

prefixes=$(bash scripts/windows/toolchain.sh)
prefix_path=$(printf '%s\n' "$prefixes" | paste -sd';')
export PATH="$MZO_WIN_CACHE/bin:$PATH"
toolchain_done=$SECONDS

# ccache, where installed, with paths taken relative to the clone, so that
# another clone of the project (CI's) reuses what this one compiled.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
contacts=()
for setting in MZO_MAKER_SITE MZO_SUPPORT_EMAIL MZO_OFFICE_PHONE; do
  [ -n "${!setting:-}" ] && contacts+=("-D$setting=${!setting}")
done
cmake -S . -B "$MZO_WIN_BUILD" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_PREFIX_PATH="$prefix_path" \
  -DCMAKE_BUILD_TYPE=Release -DMZO_BUILD_BENCH=OFF "${launcher[@]}" "${contacts[@]}" >/dev/null
check_release_contacts "build.sh"
cmake --build "$MZO_WIN_BUILD" -j"$(nproc)"
echo "windows build: toolchain $((toolchain_done - start)) s, program and tests $((SECONDS - toolchain_done)) s"

bash scripts/windows/package.sh
echo "windows build: $((SECONDS - start)) s in all; packages in dist/"
