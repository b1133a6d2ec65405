# cmake -DSOURCE=... -DWORK=... -P cppflags.cmake
# Configures the sources with CPPFLAGS and CXXFLAGS in the environment and
# checks that each CPPFLAGS option reaches the compiler once: added where
# CXXFLAGS lacks it as a whole option, not added where CXXFLAGS has it.
function(configure cppflags cxxflags expected)
  file(REMOVE_RECURSE "${WORK}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "CPPFLAGS=${cppflags}" "CXXFLAGS=${cxxflags}"
                          "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" -DBUILD_TESTING=OFF
                  RESULT_VARIABLE _status OUTPUT_QUIET ERROR_VARIABLE _err)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "configuring failed:\n${_err}")
  endif()
  file(STRINGS "${WORK}/CMakeCache.txt" _flags REGEX "^CMAKE_CXX_FLAGS:")
  string(REGEX MATCH "=(.*)" _flags "${_flags}")
  set(_flags "${CMAKE_MATCH_1}")
  separate_arguments(_flags UNIX_COMMAND "${_flags}")
  if(NOT _flags STREQUAL expected)
    message(FATAL_ERROR "CPPFLAGS=${cppflags} CXXFLAGS=${cxxflags}: the flags are ${_flags}, not ${expected}")
  endif()
endfunction()

configure("-I/opt/foo" "-O2 -I/opt/foobar" "-O2;-I/opt/foobar;-I/opt/foo")
configure("-D_FORTIFY_SOURCE=2" "-O2 -D_FORTIFY_SOURCE=2 -g" "-O2;-D_FORTIFY_SOURCE=2;-g")
configure("-DA -DB" "-O2 -DB -DA" "-O2;-DB;-DA;-DA;-DB")
file(REMOVE_RECURSE "${WORK}")
