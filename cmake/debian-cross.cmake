# Cross build for the Debian architecture JARATOK_ARCH (i386, armhf, arm64,
# s390x, ...) with Debian's cross compiler g++-<GNU triplet>, its programs
# run under qemu-user. Static, so that no library of that architecture need
# be found at run time:
#
#     ARCH=i386 cmake --preset cross
#
# The preset puts the architecture in the cache, so a later configure of the
# same folder needs no ARCH; try_compile gets it as a platform variable.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES JARATOK_ARCH)
if(NOT JARATOK_ARCH)
  message(FATAL_ERROR "Name the Debian architecture: ARCH=i386 cmake --preset cross")
endif()
foreach(_var GNU_TYPE GNU_CPU)
  execute_process(COMMAND dpkg-architecture -a${JARATOK_ARCH} -qDEB_HOST_${_var}
                  OUTPUT_VARIABLE _${_var} OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _status ERROR_QUIET)
  if(NOT _status EQUAL 0 OR NOT _${_var})
    message(FATAL_ERROR "dpkg-architecture (dpkg-dev) knows no architecture ${JARATOK_ARCH}")
  endif()
endforeach()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${_GNU_CPU})
set(CMAKE_CXX_COMPILER ${_GNU_TYPE}-g++)
# qemu names a few processors its own way.
string(REGEX REPLACE "^i686$" "i386" _qemu "${_GNU_CPU}")
string(REGEX REPLACE "^powerpc64le$" "ppc64le" _qemu "${_qemu}")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${_qemu}-static)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
