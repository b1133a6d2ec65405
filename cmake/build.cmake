# make build, as a CMake script:
#
#     cmake -P cmake/build.cmake 3>status
#
# Configures the build folder JARATOK_BUILD (from the environment, where it
# is data) where it has not been, and builds its target JARATOK_TARGET with
# JARATOK_JOBS compilers at a time, holding a lock on the folder: makes
# started at once build one after the other, and the later ones find the
# work done. A folder it makes is marked as the Makefile's, for make clean.
# Before anything is written it refuses a folder CMake would write over:
# one that holds files and is no build folder of these sources, a file, an
# empty name, or a name with a character CMake takes for a list separator,
# an escape or a pattern. A failure writes a status to descriptor 3: the
# caller passes it on.
cmake_minimum_required(VERSION 3.19)

set(dir "$ENV{JARATOK_BUILD}")
set(jobs "$ENV{JARATOK_JOBS}")
set(target "$ENV{JARATOK_TARGET}")
# No make this script starts sees them: a make expands what it passes on.
foreach(name BUILD JOBS TARGET)
  unset(ENV{JARATOK_${name}})
endforeach()
# The sources this script is part of, its links resolved.
get_filename_component(sources "${CMAKE_CURRENT_LIST_DIR}" REALPATH)
get_filename_component(sources "${sources}" DIRECTORY)
# Ends the run with status 1, saying why: a variable, so that CMake reads
# no escape in a path it names.
macro(refuse)
  message(NOTICE "build: ${why}; nothing done")
  file(APPEND "/dev/fd/3" "1\n")
  return()
endmacro()
if(dir STREQUAL "")
  set(why "BUILD is empty; leave it out for the folder build")
  refuse()
elseif(dir MATCHES "[][;*?\\\n]")
  set(why "BUILD is \"${dir}\", which holds a semicolon, a backslash, a newline or one of [ ] * ?: CMake reads them as list separators, escapes or patterns")
  refuse()
endif()
if(NOT IS_ABSOLUTE "${dir}")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${dir}")
endif()
if(EXISTS "${dir}" AND NOT IS_DIRECTORY "${dir}")
  set(why "${dir} is a file, not a folder")
  refuse()
endif()
# A folder that was there before make is the user's: built in only if it
# is empty, or a build folder already. What is inside is listed before the
# marks are looked for: a make starting at the same time in a new folder
# writes its mark before anything else, so what it wrote is never taken
# for the user's.
if(IS_DIRECTORY "${dir}")
  file(GLOB inside LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
  if(NOT inside STREQUAL "" AND NOT EXISTS "${dir}/.made-by-make"
     AND NOT EXISTS "${dir}/CMakeCache.txt")
    set(why "${dir} holds files and is no build folder; give a new or empty folder, or one configured for these sources")
    refuse()
  endif()
endif()
# A cache of other sources: CMake would build them.
if(EXISTS "${dir}/CMakeCache.txt")
  file(STRINGS "${dir}/CMakeCache.txt" home REGEX "^CMAKE_HOME_DIRECTORY:INTERNAL=")
  string(REGEX REPLACE "^[^=]*=" "" home "${home}")
  get_filename_component(home "${home}" REALPATH)
  if(NOT home STREQUAL sources)
    set(why "${dir} is a build folder of ${home}, not of ${sources}")
    refuse()
  endif()
endif()
if(NOT EXISTS "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/.made-by-make" "")
endif()
# The lock goes when this process does, however it ends.
file(LOCK "${dir}/.build.lock" GUARD PROCESS)
# A folder whose configure was stopped has a cache but no build system.
if(NOT EXISTS "${dir}/CMakeFiles/cmake.check_cache")
  execute_process(COMMAND "${CMAKE_COMMAND}" --log-level=WARNING -S "${sources}"
                          -B "${dir}" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(APPEND "/dev/fd/3" "1\n")
    return()
  endif()
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${dir}" --parallel "${jobs}"
                        --target "${target}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(APPEND "/dev/fd/3" "1\n")
endif()
