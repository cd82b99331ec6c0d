# Shared settings of the Windows scripts (sourced, not run).
# The toolchain cache lies outside the repository so that every clone on this
# machine (CI's among them) reuses it; each component has a folder of its own,
# named by its source version, the cross compiler's version and the recipe's
# revision, so a change of one rebuilds only that one.
MZO_WIN_CACHE=${MZO_WIN_CACHE:-/var/cache/mzo-windows-toolchain}
MZO_WIN_HOST=x86_64-w64-mingw32
# The build tree of the Windows program, its Wine prefix and the test output.
MZO_WIN_BUILD=${MZO_WIN_BUILD:-build-windows}

# A release (MZO_RELEASE=1) needs the maker's contacts in the build: the
# configure step marks a build without them MZO_TEST_BUILD (src/CMakeLists.txt).
# Ends the calling script (named by $1) with status 1 for a release of a test
# build; otherwise says which kind the build is.
check_release_contacts() {
  local test_build
  test_build=$(sed -n 's/^MZO_TEST_BUILD:INTERNAL=//p' "$MZO_WIN_BUILD/CMakeCache.txt")
  if [ "$test_build" = OFF ]; then
    echo "$1: release build (the maker's contacts are in it)"
  elif [ "${MZO_RELEASE:-}" = 1 ]; then
    echo "$1: MZO_RELEASE=1, but the build has no maker's contacts: set MZO_MAKER_SITE," \
      "MZO_SUPPORT_EMAIL and MZO_OFFICE_PHONE (not the placeholders) and run build.sh again" >&2
    exit 1
  else
    echo "$1: test build (no maker's contacts; «О программе» says «Тестовая сборка»)"
  fi
}
