# Cross build for the Debian architecture JARATOK_ARCH (i386, armhf, arm64,
# s390x, ...) with Debian's cross compiler g++-<GNU triplet>, its programs
# run under qemu-user. Static, so that no library of that architecture need
# be found at run time:
#
#     ARCH=i386 cmake --preset cross
#
# The preset caches the architecture; try_compile gets it as a platform variable.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES JARATOK_ARCH)
execute_process(COMMAND dpkg-architecture -a${JARATOK_ARCH} -qDEB_HOST_GNU_TYPE
                OUTPUT_VARIABLE _triplet OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT JARATOK_ARCH OR NOT _triplet MATCHES "^([^-]+)-")
  message(FATAL_ERROR "Name a Debian architecture that dpkg-architecture (dpkg-dev) knows: "
                      "ARCH=i386 cmake --preset cross")
endif()
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${CMAKE_MATCH_1})
set(CMAKE_CXX_COMPILER ${_triplet}-g++)
# qemu names a few processors its own way.
string(REGEX REPLACE "^i686$" "i386" _qemu "${CMAKE_SYSTEM_PROCESSOR}")
string(REGEX REPLACE "^powerpc64le$" "ppc64le" _qemu "${_qemu}")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${_qemu}-static)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
