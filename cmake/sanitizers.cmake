# Sanitizer builds (clang only).
#
# MZO_FUZZ=ON builds the fuzz targets of fuzz/ and compiles the whole project
# with AddressSanitizer (LeakSanitizer included) and UndefinedBehaviorSanitizer,
# so that one build serves the sanitizer test run and the fuzz runs alike. The
# libraries a fuzz target exercises also get libFuzzer's coverage
# instrumentation (see fuzz/CMakeLists.txt); in the test executables that
# instrumentation costs little and calls into no-op hooks of the sanitizer
# runtime.
#
# MZO_SANITIZE names the sanitizers on its own, e.g. "thread" for a
# ThreadSanitizer build of the program and the tests (no fuzz targets).
option(MZO_FUZZ "Build the fuzz targets; the whole build gets AddressSanitizer and UndefinedBehaviorSanitizer (clang)" OFF)
set(MZO_SANITIZE "" CACHE STRING "Sanitizers for the whole build (clang): address,undefined or thread; empty for none")

if(MZO_FUZZ)
  if(MZO_SANITIZE STREQUAL "")
    set(MZO_SANITIZE "address,undefined")
  elseif(NOT MZO_SANITIZE STREQUAL "address,undefined")
    message(FATAL_ERROR "MZO_FUZZ builds with MZO_SANITIZE=address,undefined, not '${MZO_SANITIZE}'")
  endif()
endif()

if(NOT MZO_SANITIZE STREQUAL "")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "Sanitizer and fuzz builds need clang: CC=clang-14 CXX=clang++-14 cmake ...")
  endif()
  add_compile_options(-fsanitize=${MZO_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${MZO_SANITIZE})
  if(MZO_SANITIZE MATCHES "undefined")
    # Undefined behaviour stops the program: a report that scrolls past in a
    # passing test is no use.
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()
