# cmake -DSUITE=windows_suite.cmake -DWORK=... -P windows_suite_check.cmake
# The Windows suite's runner against a fake suite of three tests, A.One,
# B.DeathTest and C.Three, one row a way the runs go. The fake is this
# script too, run with -DFAKE=<row>: its Nth start does what the row says.
cmake_minimum_required(VERSION 3.21)
if(DEFINED FAKE)
  math(EXPR _arg "${CMAKE_ARGC} - 1")
  set(_filter "${CMAKE_ARGV${_arg}}")
  if(NOT _filter MATCHES "^--gtest_filter=")
    set(_filter "")
  endif()
  file(READ "${WORK}/starts" _n)
  math(EXPR _n "${_n} + 1")
  file(WRITE "${WORK}/starts" "${_n}")
  file(APPEND "${WORK}/filters" "${_filter}\n")
  # The row's words for this start: pass, fail (A.One fails), abort (B's
  # child not started), other (B aborts on another check), silent (B
  # aborts and says nothing), leave (B's child leaves a folder).
  string(REPLACE "," ";" _starts "${FAKE}")
  math(EXPR _i "${_n} - 1")
  list(GET _starts ${_i} _how)
  set(_out)
  foreach(_test A.One B.DeathTest C.Three)
    if(_filter MATCHES "${_test}")
      continue()
    endif()
    string(APPEND _out "[ RUN      ] ${_test}\n")
    if(_test STREQUAL B.DeathTest AND _how MATCHES "abort|other|silent")
      message("${_out}")
      file(MAKE_DIRECTORY "${TEMP}/jaratok-2")  # no destructor removes it
      if(_how MATCHES abort)
        file(WRITE "${TEMP}/gte1A2B.tmp" "CHECK failed: File gtest-death-test.cc, line 796: ::CreateProcessA(...) != FALSE")
      elseif(_how MATCHES other)
        file(WRITE "${TEMP}/gte1A2B.tmp" "CHECK failed: File gtest-death-test.cc, line 746: ::CreatePipe(...) != FALSE")
      endif()
      message(FATAL_ERROR)
    endif()
    if(_test STREQUAL B.DeathTest AND _how MATCHES leave)
      file(MAKE_DIRECTORY "${TEMP}/jaratok-1")
    endif()
    if(_test STREQUAL A.One AND _how MATCHES fail)
      string(APPEND _out "[  FAILED  ] ${_test} (1 ms)\n")
    else()
      string(APPEND _out "[       OK ] ${_test} (1 ms)\n")
    endif()
  endforeach()
  message("${_out}")
  if(_how MATCHES fail)
    message(FATAL_ERROR)
  endif()
  return()
endif()

# row|starts|passes|what the output says|the filter of each start
set(_rows
  "passes at once|pass|yes||,"
  "a child not started is tried once more|abort,pass|yes|trying it once more|,-A.One,"
  "two children not started|abort,abort|no|CreateProcessA|,-A.One,"
  "another check fails|other|no|CreatePipe|,"
  "no message|silent|no|GoogleTest left no message|,"
  "a failure before a retry still fails|fail+abort,pass|no|trying it once more|,-A.One,"
  "a folder left behind|leave|no|the tests left in|,")
foreach(_row IN LISTS _rows)
  string(REPLACE "|" ";" _row "${_row}")
  list(GET _row 0 _name)
  list(GET _row 1 _starts)
  list(GET _row 2 _passes)
  list(GET _row 3 _says)
  list(GET _row 4 _filters)
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}/temp")
  file(WRITE "${WORK}/starts" "0")
  file(WRITE "${WORK}/filters" "")
  file(WRITE "${WORK}/temp/jaratok-0" "an earlier run's")
  execute_process(COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_COMMAND};-DFAKE=${_starts};-DWORK=${WORK};-DTEMP=${WORK}/temp;-P"
                          "-DTESTS=${CMAKE_CURRENT_LIST_FILE}" "-DTEMP=${WORK}/temp" -P "${SUITE}"
                  RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if((_passes STREQUAL yes) AND NOT (_status EQUAL 0))
    message(FATAL_ERROR "${_name}: failed:\n${_out}")
  elseif((_passes STREQUAL no) AND (_status EQUAL 0))
    message(FATAL_ERROR "${_name}: passed:\n${_out}")
  endif()
  string(FIND "${_out}" "${_says}" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${_name}: no word of \"${_says}\":\n${_out}")
  endif()
  file(READ "${WORK}/filters" _got)
  string(REPLACE "--gtest_filter=" "" _got "${_got}")
  string(REPLACE "\n" "," _got "${_got}")
  if(NOT _got STREQUAL _filters)
    message(FATAL_ERROR "${_name}: the starts were filtered ${_got}, not ${_filters}:\n${_out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
