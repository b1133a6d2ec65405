# cmake -DSOURCE=... -DWORK=... -P in_source.cmake
# Configures a copy of the sources in their own folder, as `cmake .` does,
# and fails unless that stops with a message saying what to run instead,
# leaving the Makefile of the sources as it was.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${SOURCE}/CMakeLists.txt" "${SOURCE}/Makefile" DESTINATION "${WORK}")
file(SHA256 "${WORK}/Makefile" _before)
execute_process(COMMAND "${CMAKE_COMMAND}" . WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
file(SHA256 "${WORK}/Makefile" _after)
if(_status EQUAL 0)
  message(FATAL_ERROR "configuring in the source folder went on:\n${_out}${_err}")
endif()
string(REGEX REPLACE "[ \n]+" " " _err "${_err}")  # CMake wraps its messages
if(NOT _err MATCHES "run `make`, or `cmake --preset release`")
  message(FATAL_ERROR "no word of what to run instead:\n${_err}")
endif()
if(NOT _before STREQUAL _after)
  message(FATAL_ERROR "the Makefile of the sources was overwritten")
endif()
file(REMOVE_RECURSE "${WORK}")
