# cmake -DTOOLCHAIN=cmake/debian-cross.cmake -P cross_toolchain.cmake
# The cross toolchain for each architecture of the table names the
# processor, Debian's cross compiler and the qemu-user that runs its
# programs, qemu's own name where it has one; for an architecture that
# dpkg-architecture does not know, it says so and stops.
cmake_minimum_required(VERSION 3.21)
if(DEFINED JARATOK_ARCH)
  include("${TOOLCHAIN}")
  message("${CMAKE_SYSTEM_NAME}|${CMAKE_SYSTEM_PROCESSOR}|${CMAKE_CXX_COMPILER}|${CMAKE_CROSSCOMPILING_EMULATOR}")
  return()
endif()
foreach(_row
    "i386|Linux|i686|i686-linux-gnu-g++|qemu-i386-static"
    "ppc64el|Linux|powerpc64le|powerpc64le-linux-gnu-g++|qemu-ppc64le-static"
    "arm64|Linux|aarch64|aarch64-linux-gnu-g++|qemu-aarch64-static"
    "armhf|Linux|arm|arm-linux-gnueabihf-g++|qemu-arm-static"
    "s390x|Linux|s390x|s390x-linux-gnu-g++|qemu-s390x-static"
    "nosucharch|Name a Debian architecture that dpkg-architecture (dpkg-dev) knows")
  string(REPLACE "|" ";" _row "${_row}")
  list(POP_FRONT _row _arch)
  list(JOIN _row "|" _expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -DJARATOK_ARCH=${_arch} -DTOOLCHAIN=${TOOLCHAIN}
                          -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE _status ERROR_VARIABLE _got)
  string(REGEX REPLACE "[ \n]+" " " _said "${_got}")
  string(FIND "${_said}" "${_expected}" _at)
  if(_arch STREQUAL nosucharch)
    if(_status EQUAL 0 OR _at EQUAL -1)
      message(FATAL_ERROR "${_arch}: status ${_status}, and not the word that it is unknown:\n${_got}")
    endif()
  elseif(NOT _status EQUAL 0 OR NOT _got STREQUAL "${_expected}\n")
    message(FATAL_ERROR "${_arch}: ${_got}, not ${_expected}")
  endif()
endforeach()
