# Read by cpack as it makes a package. Packages are reproducible: every
# timestamp in them is SOURCE_DATE_EPOCH, which, when the caller has not set
# it, is the time of the last commit, or a fixed time outside git. An empty
# one counts as unset; the tools would stamp the time now. One that is no
# number is refused, as reproducible-builds.org asks.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "" AND NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"$ENV{SOURCE_DATE_EPOCH}\": it takes a number; nothing done")
endif()
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY "@CMAKE_CURRENT_SOURCE_DIR@"
                  OUTPUT_VARIABLE _epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _git ERROR_QUIET)
  if(NOT _git EQUAL 0 OR NOT _epoch MATCHES "^[0-9]+$")
    set(_epoch @JARATOK_FALLBACK_EPOCH@)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${_epoch}")
endif()
