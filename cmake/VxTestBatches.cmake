# Run after a test program is built (cmake -P): lists its cases and writes CTEST_FILE, which
# registers them in batches - several cases a process, so that the start-up of a process (the
# libraries, the application object, the fonts, the resource library) is paid once per batch
# and not once per case. Read by ctest when the environment has VX_TEST_BATCH=1 (tools/test
# without a selection); otherwise the program's cases are registered one a process by
# gtest_discover_tests, under their own names, as a developer selects them with -R.
#
#   -D TEST_TARGET=... -D TEST_EXECUTABLE=... -D TEST_WORKING_DIR=... -D CTEST_FILE=...
#   -D BATCH_CASES=<cases a batch> -D ALONE=<regex of the cases that need a process of their own>
#   -D TEST_ENVIRONMENT=<the ENVIRONMENT property, its entries parted by |>

set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}" TIMEOUT 60
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${_rc}):\n${_out}\n${_err}")
endif()

# The listing: "Suite.\n  Case\n" rows, a parameterised one with "  # GetParam() = ..." after it.
string(REPLACE ";" "\\;" _out "${_out}")
string(REPLACE "\n" ";" _rows "${_out}")
set(_cases "")
set(_suite "")
foreach(_row IN LISTS _rows)
  string(REGEX REPLACE "#.*" "" _row "${_row}")
  if(_row MATCHES "^([^ ]+)\\.[ ]*$")
    set(_suite "${CMAKE_MATCH_1}")
  elseif(_row MATCHES "^  ([^ ]+)[ ]*$")
    set(_case "${_suite}.${CMAKE_MATCH_1}")
    # Disabled cases stay out of the batches, as gtest leaves them out of a run.
    if(NOT _suite MATCHES "(^|/)DISABLED_" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      list(APPEND _cases "${_case}")
    endif()
  endif()
endforeach()

string(REPLACE "|" ";" TEST_ENVIRONMENT "${TEST_ENVIRONMENT}")
math(EXPR _half "${BATCH_CASES} / 2")
set(_text "")
# A batch that hangs (a modal box nobody answers) fails in minutes, not in the run's default 25.
set(_props "WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==] ENVIRONMENT [==[${TEST_ENVIRONMENT}]==] TIMEOUT 600")
set(_batch "")
set(_batch_suite "")
set(_n 0)
set(_count 0)
macro(_vx_flush)
  if(_batch)
    math(EXPR _n "${_n} + 1")
    string(JOIN ":" _filter ${_batch})
    string(APPEND _text "add_test([==[${TEST_TARGET}:${_n}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${_filter}]==])\n"
      "set_tests_properties([==[${TEST_TARGET}:${_n}]==] PROPERTIES ${_props})\n")
    set(_batch "")
    set(_count 0)
  endif()
endmacro()
foreach(_case IN LISTS _cases)
  if(_case MATCHES "${ALONE}")
    # Under its own name, as gtest_discover_tests registers it.
    string(APPEND _text "add_test([==[${_case}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${_case}]==])\n"
      "set_tests_properties([==[${_case}]==] PROPERTIES ${_props})\n")
    continue()
  endif()
  string(REGEX REPLACE "\\.[^.]*$" "" _s "${_case}")
  # A batch holds whole suites where it can: a suite's cases share their fixture's set-up.
  if(_count GREATER_EQUAL BATCH_CASES OR (_count GREATER 0 AND NOT _s STREQUAL _batch_suite AND _count GREATER_EQUAL _half))
    _vx_flush()
  endif()
  list(APPEND _batch "${_case}")
  set(_batch_suite "${_s}")
  math(EXPR _count "${_count} + 1")
endforeach()
_vx_flush()
file(WRITE "${CTEST_FILE}" "${_text}")
