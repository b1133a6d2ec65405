# cmake -DTESTS=jaratok_tests -DWORK=... -P no_folder_left.cmake
# Runs the death tests each in a process started afresh, as GoogleTest
# always runs them on Windows, with the temporary folder in WORK, and fails
# if any folder of the tests' is left there.
cmake_minimum_required(VERSION 3.21)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "TMPDIR=${WORK}" "TMP=${WORK}" "TEMP=${WORK}"
                        ${TESTS} "--gtest_filter=*DeathTest*:-SanitizerDeathTest.*"
                        --gtest_death_test_style=threadsafe
                RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
if(NOT _status EQUAL 0 OR NOT _out MATCHES "PASSED")
  message(FATAL_ERROR "the death tests failed:\n${_out}")
endif()
file(GLOB _left "${WORK}/*")
if(_left)
  message(FATAL_ERROR "the death tests left: ${_left}")
endif()
file(REMOVE_RECURSE "${WORK}")
