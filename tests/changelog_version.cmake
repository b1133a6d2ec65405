# cmake -DVERSION=... -DCHANGELOG=... -P changelog_version.cmake
# Fails unless the changelog's top entry is for VERSION, the version of
# project(), which the package and the man page carry.
file(STRINGS "${CHANGELOG}" _top LIMIT_COUNT 1)
if(NOT _top MATCHES "^jaratok \\(([^)]+)\\)")
  message(FATAL_ERROR "${CHANGELOG}: no entry at the top: ${_top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the top entry is for ${CMAKE_MATCH_1}, the project is ${VERSION}")
endif()
