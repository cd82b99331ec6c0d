# Shared settings of the Windows scripts (sourced, not run).
# The toolchain cache lies outside the repository so that every clone on this
# machine (CI's among them) reuses it; each component has a folder of its own,
# named by its source version, the cross compiler's version and the recipe's
# revision, so a change of one rebuilds only that one.
MZO_WIN_CACHE=${MZO_WIN_CACHE:-/var/cache/mzo-windows-toolchain}
MZO_WIN_HOST=x86_64-w64-mingw32
# The build tree of the Windows program, its Wine prefix and the test output.
MZO_WIN_BUILD=${MZO_WIN_BUILD:-build-windows}
