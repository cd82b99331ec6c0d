# Cross-compiling for 64-bit Windows with MinGW-w64 (the POSIX-threads
# variant, so that std::thread and std::mutex work). Libraries are searched
# only in the prefixes given by CMAKE_PREFIX_PATH (the Windows toolchain
# cache), never in the build machine's own /usr.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MZO_MINGW_HOST x86_64-w64-mingw32)

# Prefer the explicitly POSIX-threaded compilers; the plain names may point at
# the Win32-threads variant.
find_program(MZO_MINGW_CC NAMES ${MZO_MINGW_HOST}-gcc-posix ${MZO_MINGW_HOST}-gcc REQUIRED)
find_program(MZO_MINGW_CXX NAMES ${MZO_MINGW_HOST}-g++-posix ${MZO_MINGW_HOST}-g++ REQUIRED)
set(CMAKE_C_COMPILER ${MZO_MINGW_CC})
set(CMAKE_CXX_COMPILER ${MZO_MINGW_CXX})
set(CMAKE_RC_COMPILER ${MZO_MINGW_HOST}-windres)

# Headers, libraries and packages come from the MinGW-w64 run-time and the
# cache's prefixes (CMAKE_PREFIX_PATH), never from the build machine's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${MZO_MINGW_HOST} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config (libmodbus) looks only into the cache's prefixes.
set(ENV{PKG_CONFIG_PATH} "")
set(MZO_PKG_LIBDIR "")
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND MZO_PKG_LIBDIR "${prefix}/lib/pkgconfig")
endforeach()
string(REPLACE ";" ":" MZO_PKG_LIBDIR "${MZO_PKG_LIBDIR}")
set(ENV{PKG_CONFIG_LIBDIR} "${MZO_PKG_LIBDIR}")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
