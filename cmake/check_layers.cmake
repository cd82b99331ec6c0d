# The layers' direction, checked: no file includes a header of a layer above
# its own or of a sibling. Every library exports the src/ root, so a wrong
# include of a header-only piece would compile and link; this check fails it.
#
#   cmake -DROOT=<source tree> -P check_layers.cmake
#
# Layers, lowest first (a layer may include itself and what is listed):
#   core                                   (src/core)
#   log                                    (src/log: the activity log; it
#                                           links Qt Core and spdlog only, so
#                                           it includes nothing else of ours)
#   store    core                          (src/store)
#   device   core                          (src/device; store's sibling)
#   workers  store device core log         (src/workers)
#   app      workers store device core log (src/app)
#   report   app and what app may          (src/report: Qt Gui, no Widgets)
#   ui       everything above but main     (src/ui)
#   main.cpp everything
# Every other file under src/ belongs to no layer and fails the check: a new
# library gets a folder of its own and a line here.
# tools/mzo-sim (the simulated unit) may include core only; tools/screenshots
# (the guide's pictures) drives the real main window against the simulated
# unit, so like main.cpp it may include everything, and the simulator too;
# other tools run without a display: everything but ui (and their own files).
# A test in tests/<layer>/ may include what its layer may, plus the simulator
# and test fixtures; a fixture counts with every layer it includes, so a store
# fixture in a core test is caught. tests/e2e follows the ui's rule. bench/
# and fuzz/ are outside the check.
cmake_minimum_required(VERSION 3.16)
if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}/src")
  message(FATAL_ERROR "check_layers: -DROOT=<source tree with src/> is missing")
endif()

set(LAYERS core log store device workers app report ui)
set(MAY_INCLUDE_core core)
set(MAY_INCLUDE_log log)
set(MAY_INCLUDE_store store core)
set(MAY_INCLUDE_device device core)
set(MAY_INCLUDE_workers workers store device core log)
set(MAY_INCLUDE_app app workers store device core log)
set(MAY_INCLUDE_report report app workers store device core log)
set(MAY_INCLUDE_ui ui report app workers store device core log)
set(MAY_INCLUDE_main ${LAYERS})
set(MAY_INCLUDE_sim sim core)
set(MAY_INCLUDE_tool tool app workers store device core log sim)
set(MAY_INCLUDE_screenshots screenshots ${LAYERS} sim)

# Which layer a file (path relative to ROOT) belongs to: pairs of a regular
# expression and a layer, the first match wins; MATCH stands for the
# expression's first group. Layers here also: sim, screenshots, tool, main,
# and test (a test's own file or fixture).
set(FILE_LAYERS
  "^src/(core|log|store|device|workers|app|report|ui)/" MATCH
  "^src/main\\.cpp$" main
  "^tools/mzo-sim/" sim
  "^tools/screenshots/" screenshots
  "^tools/" tool
  "^tests/" test)
# The layer whose rules a test file follows. The fixtures in tests/support
# have none: they are checked where they are included.
set(TEST_HOMES
  "^tests/(core|log|store|device|workers|app|report|ui|sim)/" MATCH
  "^tests/e2e/" ui)

function(first_match path out)
  set(pairs ${ARGN})
  set(result "")
  while(pairs)
    list(POP_FRONT pairs pattern layer)
    if(path MATCHES "${pattern}")
      set(result ${layer})
      if(layer STREQUAL "MATCH")
        set(result ${CMAKE_MATCH_1})
      endif()
      break()
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Inside a function: when a value for `path` is remembered under `kind`, hands
# it to the function's caller as `out` and returns.
macro(return_if_known kind path out)
  string(MAKE_C_IDENTIFIER "${kind}_${path}" known_key)
  get_property(known GLOBAL PROPERTY ${known_key} SET)
  if(known)
    get_property(known_value GLOBAL PROPERTY ${known_key})
    set(${out} ${known_value} PARENT_SCOPE)
    return()
  endif()
endmacro()

function(remember kind path value)
  string(MAKE_C_IDENTIFIER "${kind}_${path}" known_key)
  set_property(GLOBAL PROPERTY ${known_key} "${value}")
endfunction()

# The files of ours that `path` includes, as the compiler finds them: beside
# the file, then in the exported roots (a generated header by its .in).
function(includes_of path out)
  return_if_known(includes "${path}" ${out})
  get_filename_component(dir "${path}" DIRECTORY)
  file(STRINGS "${ROOT}/${path}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(found "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    foreach(base "${dir}" src tests tools/mzo-sim)
      if(EXISTS "${ROOT}/${base}/${name}" AND NOT IS_DIRECTORY "${ROOT}/${base}/${name}")
        set(candidate "${base}/${name}")
      elseif(EXISTS "${ROOT}/${base}/${name}.in")
        set(candidate "${base}/${name}.in")
      else()
        continue()
      endif()
      get_filename_component(candidate "${ROOT}/${candidate}" ABSOLUTE)
      file(RELATIVE_PATH candidate "${ROOT}" "${candidate}")
      list(APPEND found "${candidate}")
      break()
    endforeach()
  endforeach()
  remember(includes "${path}" "${found}")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The layers a test fixture brings with it: those it includes, directly or
# through other fixtures.
function(reach_of path out)
  return_if_known(reach "${path}" ${out})
  remember(reach "${path}" "")  # ends include cycles
  includes_of("${path}" included)
  set(reach "")
  foreach(header IN LISTS included)
    first_match("${header}" layer ${FILE_LAYERS})
    if(layer STREQUAL "test")
      reach_of("${header}" further)
      list(APPEND reach ${further})
    else()
      list(APPEND reach ${layer})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES reach)
  remember(reach "${path}" "${reach}")
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${ROOT}"
  "${ROOT}/src/*.h" "${ROOT}/src/*.cpp" "${ROOT}/src/*.h.in"
  "${ROOT}/tools/*.h" "${ROOT}/tools/*.cpp"
  "${ROOT}/tests/*.h" "${ROOT}/tests/*.cpp")
list(FILTER files EXCLUDE REGEX "^tests/data/")
list(SORT files)

set(violations "")
set(include_count 0)
foreach(path IN LISTS files)
  first_match("${path}" home ${FILE_LAYERS})
  if(NOT home)
    list(APPEND violations "${path}: no layer holds this file")
    continue()
  elseif(home STREQUAL "test")
    first_match("${path}" home ${TEST_HOMES})
    if(NOT home)
      continue()
    endif()
    set(allowed ${MAY_INCLUDE_${home}} sim)
  else()
    set(allowed ${MAY_INCLUDE_${home}})
  endif()
  includes_of("${path}" included)
  foreach(header IN LISTS included)
    math(EXPR include_count "${include_count} + 1")
    first_match("${header}" layer ${FILE_LAYERS})
    if(layer STREQUAL "test" AND path MATCHES "^tests/")
      reach_of("${header}" reach)
      foreach(reached IN LISTS reach)
        if(NOT reached IN_LIST allowed)
          list(APPEND violations "${path}: ${home} includes ${header}, which brings ${reached}")
        endif()
      endforeach()
    elseif(NOT layer IN_LIST allowed)
      list(APPEND violations "${path}: ${home} includes ${header} (${layer})")
    endif()
  endforeach()
endforeach()

list(LENGTH files file_count)
if(file_count EQUAL 0 OR include_count EQUAL 0)
  message(FATAL_ERROR "check_layers: no sources or includes found below ${ROOT}")
endif()
if(violations)
  list(REMOVE_DUPLICATES violations)
  list(LENGTH violations count)
  foreach(violation IN LISTS violations)
    message("${violation}")
  endforeach()
  message(FATAL_ERROR "check_layers: ${count} include(s) point up the layers or across siblings")
endif()
message("check_layers: ${file_count} files, ${include_count} includes of our own files, all pointing down")
