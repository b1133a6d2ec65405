# cmake -DSOURCE=... -DWORK=... -P in_source.cmake
# Configures a whole copy of the sources in their own folder, as `cmake .`
# and `cmake -S . -B .` do, and fails unless each stops with a message
# saying what to run instead, leaving the Makefile of the sources as it
# was. The tests are off, so that nothing else could stop the configure.
cmake_minimum_required(VERSION 3.21)
foreach(_form "." "-S;.;-B;.")
  file(REMOVE_RECURSE "${WORK}")
  file(COPY "${SOURCE}/" DESTINATION "${WORK}" PATTERN ".git" EXCLUDE PATTERN "build*" EXCLUDE)
  file(SHA256 "${WORK}/Makefile" _before)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DBUILD_TESTING=OFF ${_form} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE _status OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  file(SHA256 "${WORK}/Makefile" _after)
  if(_status EQUAL 0)
    message(FATAL_ERROR "cmake ${_form} in the source folder went on:\n${_out}${_err}")
  endif()
  string(REGEX REPLACE "[ \n]+" " " _err "${_err}")  # CMake wraps its messages
  if(NOT _err MATCHES "run `make`, or `cmake --preset release`")
    message(FATAL_ERROR "cmake ${_form}: no word of what to run instead:\n${_err}")
  endif()
  if(NOT _before STREQUAL _after)
    message(FATAL_ERROR "cmake ${_form} overwrote the Makefile of the sources")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
