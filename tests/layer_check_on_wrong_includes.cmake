# The layer check's failure path: on a small tree with wrong includes and a
# file outside every layer's folder planted (tests/data/layer_check) it fails
# and names exactly those.
#   cmake -DCHECK=<check_layers.cmake> -DFIXTURE=<tree> -P layer_check_on_wrong_includes.cmake
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${FIXTURE} -P "${CHECK}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(expected
  "src/core/uses_ui.cpp: core includes src/ui/window_part.h (ui)"
  "src/log/logs_configs.cpp: log includes src/core/number.h (core)"
  "src/store/logs.cpp: store includes src/log/logs_configs.h (log)"
  "src/store/uses_device.cpp: store includes src/device/link.h (device)"
  "src/stray.h: no layer holds this file"
  "src/workers/uses_app.cpp: workers includes src/app/run.h (app)"
  "tests/core/test_number.cpp: core includes tests/support/store_helper.h, which brings store"
  "tools/mzo-sim/sim.h: sim includes src/workers/job.h (workers)")
string(REPLACE "\n" ";" lines "${output}")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[^ ]+: ([a-z]+ includes |no layer holds)")
    list(APPEND found "${line}")
  endif()
endforeach()
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with wrong includes:\n${output}")
endif()
if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n" found_text "${found}")
  string(REPLACE ";" "\n" expected_text "${expected}")
  message(FATAL_ERROR "the check named\n${found_text}\ninstead of\n${expected_text}\nOutput:\n${output}")
endif()
list(LENGTH expected count)
message("the check fails and names the ${count} planted faults")
