# make build, as a CMake script:
#
#     cmake -P cmake/build.cmake 3>status
#
# Configures the build folder JARATOK_BUILD (from the environment, where it
# is data) where it has not been, and builds its target JARATOK_TARGET with
# JARATOK_JOBS compilers at a time, holding a lock on the folder: makes
# started at once build one after the other, and the later ones find the
# work done. A folder it makes is marked as the Makefile's, for make clean.
# A failure writes a status to descriptor 3: the caller passes it on.
cmake_minimum_required(VERSION 3.19)

set(dir "$ENV{JARATOK_BUILD}")
set(jobs "$ENV{JARATOK_JOBS}")
set(target "$ENV{JARATOK_TARGET}")
# No make this script starts sees them: a make expands what it passes on.
foreach(name BUILD JOBS TARGET)
  unset(ENV{JARATOK_${name}})
endforeach()
if(NOT IS_ABSOLUTE "${dir}")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${dir}")
endif()
if(NOT EXISTS "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  file(WRITE "${dir}/.made-by-make" "")
endif()
# The lock goes when this process does, however it ends.
file(LOCK "${dir}/.build.lock" GUARD PROCESS)
# A folder whose configure was stopped has a cache but no build system.
if(NOT EXISTS "${dir}/CMakeFiles/cmake.check_cache")
  execute_process(COMMAND "${CMAKE_COMMAND}" --log-level=WARNING -S "${CMAKE_CURRENT_LIST_DIR}/.."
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
