# make install and make uninstall, as a CMake script:
#
#     cmake -P packaging/install.cmake 3>status
#
# The values come from the environment, where they are data: no shell and
# no make parses them.
#   JARATOK_ACTION     install or uninstall
#   JARATOK_BUILD      the build folder to install from (install only)
#   JARATOK_PREFIX     where to install, /usr/local if empty; a relative one
#                      is taken under the current folder
#   JARATOK_DESTDIR    put in front of the prefix, as for a staged install
#   JARATOK_OVERWRITE  exactly "yes" to replace files no install wrote
#   JARATOK_PID        the caller's process number, for the lock's token
# A failure writes a status to descriptor 3 (CMake has no plain exit with
# a status): the caller passes it on.
#
# The record. Each prefix keeps the record of what installs put there in
# share/jaratok/installed.txt under it, with paths relative to the prefix,
# so that every build folder installing there shares it, and a staged tree
# copied into place can still be uninstalled. One line an entry:
#   F <sha256> <path>   a content an install put at path; a path may have
#                       several while an install replaces it
#   D <path>            a folder an install made
# A path counts as an install's own only while its content has a checksum
# listed for it: a file of the user's never does.
#
# install stages the build's files under the build folder, then, holding
# the record's lock: refuses to write anything if a file it would write
# exists and is not an install's own, unless JARATOK_OVERWRITE is yes;
# lists each new checksum and each folder it will make; writes each file
# under a temporary name beside it (<path>.jaratok-new) and renames it into
# place; and drops the checksums it has replaced. An install stopped at any
# point leaves each path with a content the record names, or the user's.
#
# uninstall removes each listed file whose content has a listed checksum,
# and a temporary file left by a stopped install, then, once every file is
# gone, the record and each listed folder left empty. A file that has
# changed since, or cannot be removed, it names and keeps listed, and fails.
# A folder that holds other files now it names and forgets, as dpkg does:
# that is no failure.
#
# The record is replaced whole: written beside it and renamed into place,
# so that it is never half written, and a write that fails (a full disk)
# stops the run with the record as it was.
#
# Runs into one prefix take turns, holding a lock on share/jaratok/
# installed.lock, which the system releases when the holder ends, however
# it ends. uninstall removes the lock file with the record: a run that was
# waiting on the removed file sees that the token beside it
# (installed.token) is no longer the one it read, and takes the lock again.
cmake_minimum_required(VERSION 3.19)

set(action "$ENV{JARATOK_ACTION}")
set(build "$ENV{JARATOK_BUILD}")
set(prefix "$ENV{JARATOK_PREFIX}")
set(destdir "$ENV{JARATOK_DESTDIR}")
set(overwrite "$ENV{JARATOK_OVERWRITE}")
set(pid "$ENV{JARATOK_PID}")
# Nothing this script starts sees them.
foreach(name ACTION BUILD PREFIX DESTDIR OVERWRITE PID)
  unset(ENV{JARATOK_${name}})
endforeach()
set(failed FALSE)

# Ends the run with status 1.
macro(fail)
  file(APPEND "/dev/fd/3" "1\n")
  return()
endmacro()

function(say text)
  message(NOTICE "${text}")
endfunction()

# Refuses, before anything is written, a value the record or CMake cannot
# take.
function(takes name value)
  if(value MATCHES "\n")
    set(reason "a newline, which the record cannot hold")
  elseif(value MATCHES "\\\\")
    set(reason "a backslash, which CMake takes for a path separator")
  elseif(value MATCHES ";")
    set(reason "a semicolon, which CMake takes for a list separator")
  else()
    return()
  endif()
  say("${action}: ${name} holds ${reason}; nothing done")
  set(refused TRUE PARENT_SCOPE)
endfunction()

# The record's lines, with nothing in them but entries.
function(read_record out)
  set(lines "")
  if(EXISTS "${record}")
    file(STRINGS "${record}" lines)
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Replaces the record with these lines, or removes it if there are none.
# Written beside and renamed into place; a failed write stops the run.
function(write_record lines)
  if(lines STREQUAL "")
    file(REMOVE "${record}")
    return()
  endif()
  list(REMOVE_DUPLICATES lines)
  string(REPLACE ";" "\n" text "${lines}")
  file(WRITE "${record}.new" "${text}\n")
  file(SIZE "${record}.new" size)
  string(LENGTH "${text}\n" expected)
  if(NOT size EQUAL expected)
    file(REMOVE "${record}.new")
    say("${action}: ${record} could not be written; it is as it was")
    set(write_failed TRUE PARENT_SCOPE)
    return()
  endif()
  file(RENAME "${record}.new" "${record}")
endfunction()

# The checksums the record lists for path, in out.
function(sums_of lines path out)
  set(sums "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^F ([0-9a-f]+) (.*)$" AND CMAKE_MATCH_2 STREQUAL path)
      list(APPEND sums "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${sums}" PARENT_SCOPE)
endfunction()

# Whether the file at path (relative to the root) is an install's own:
# "yes"; "changed" if it was one but its content has no listed checksum;
# "no" if no install put it there; "" if nothing is there.
function(owner lines path out)
  set(target "${root}/${path}")
  if(NOT EXISTS "${target}" AND NOT IS_SYMLINK "${target}")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  sums_of("${lines}" "${path}" sums)
  set(result no)
  if(NOT sums STREQUAL "")
    set(result changed)
    if(NOT IS_SYMLINK "${target}" AND NOT IS_DIRECTORY "${target}")
      file(SHA256 "${target}" sum)
      if(sum IN_LIST sums)
        set(result yes)
      endif()
    endif()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The folders on the way to path (relative to the root) that do not exist,
# deepest first, relative to the root: "." for the root, ".." and on for
# the folders above it.
function(missing_folders path out)
  set(found "")
  get_filename_component(dir "${root}/${path}" DIRECTORY)
  while(NOT EXISTS "${dir}")
    file(RELATIVE_PATH relative "${root}" "${dir}")
    if(relative STREQUAL "")
      set(relative ".")
    endif()
    list(APPEND found "${relative}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Takes the record's lock. Taking it empties the lock file, so the token
# that tells one lock file from the next one made at its path is kept in a
# file beside it, written by the file's first holder: a run holds the lock
# on the file now at the lock's path only if the token it read before
# waiting is still there after.
function(lock)
  while(TRUE)
    set(before "")
    if(EXISTS "${tokenfile}")
      file(READ "${tokenfile}" before)
    endif()
    file(LOCK "${lockfile}" GUARD PROCESS)
    set(after "")
    if(EXISTS "${tokenfile}")
      file(READ "${tokenfile}" after)
    endif()
    if(NOT after STREQUAL "" AND after STREQUAL before)
      set(locked TRUE PARENT_SCOPE)
      return()
    endif()
    if(after STREQUAL "")
      string(RANDOM LENGTH 16 token)
      string(TIMESTAMP now "%s")
      file(WRITE "${tokenfile}" "${pid} ${now} ${token}\n")
      # A full disk may take the file and lose its bytes.
      file(READ "${tokenfile}" written)
      if(NOT written STREQUAL "${pid} ${now} ${token}\n")
        say("${action}: ${tokenfile} could not be written; nothing done")
        set(locked FALSE PARENT_SCOPE)
        return()
      endif()
    endif()
    file(LOCK "${lockfile}" RELEASE)
  endwhile()
endfunction()

# Removes the lock's files and the folders made for the record where no
# record is left, as the lock is held; a run waiting on it takes the lock
# again.
function(forget_lock)
  if(EXISTS "${record}")
    return()
  endif()
  file(REMOVE "${tokenfile}" "${lockfile}")
  foreach(dir IN LISTS ARGN)
    get_filename_component(folder "${root}/${dir}" ABSOLUTE)
    execute_process(COMMAND rmdir -- "${folder}" OUTPUT_QUIET ERROR_QUIET)
  endforeach()
endfunction()

set(refused FALSE)
takes(PREFIX "${prefix}")
takes(DESTDIR "${destdir}")
if(action STREQUAL "install")
  takes(BUILD "${build}")
endif()
if(refused)
  fail()
endif()
if(NOT overwrite STREQUAL "" AND NOT overwrite STREQUAL "yes" AND NOT overwrite STREQUAL "no")
  say("${action}: OVERWRITE is \"${overwrite}\"; it takes yes or no; nothing done")
  fail()
endif()
if(prefix STREQUAL "")
  set(prefix "/usr/local")
elseif(NOT IS_ABSOLUTE "${prefix}")
  # As cmake --install would take it from here.
  set(prefix "${CMAKE_CURRENT_BINARY_DIR}/${prefix}")
endif()
if(NOT build STREQUAL "" AND NOT IS_ABSOLUTE "${build}")
  set(build "${CMAKE_CURRENT_BINARY_DIR}/${build}")
endif()
set(root "${destdir}${prefix}")
if(NOT IS_ABSOLUTE "${root}")
  set(root "${CMAKE_CURRENT_BINARY_DIR}/${root}")
endif()
set(home "share/jaratok")
set(record "${root}/${home}/installed.txt")
set(lockfile "${root}/${home}/installed.lock")
set(tokenfile "${root}/${home}/installed.token")

if(action STREQUAL "install")
  if(NOT EXISTS "${build}/cmake_install.cmake")
    say("install: ${build} is no build folder; run make build first")
    fail()
  endif()
  # The build's files, under a prefix of the stage's own: the paths under it
  # are the paths under any prefix.
  string(RANDOM LENGTH 16 run)
  set(stage "${build}/install-stage/${run}")
  file(REMOVE_RECURSE "${stage}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${stage}"
                          "${CMAKE_COMMAND}" --install "${build}" --prefix /p
                  OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE_RECURSE "${stage}")
    say("install: cmake --install failed; nothing written")
    fail()
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${stage}/p" "${stage}/p/*")
  list(SORT files)

  missing_folders("${home}/installed.lock" record_folders)
  lock()
  if(NOT locked)
    file(REMOVE_RECURSE "${stage}")
    fail()
  endif()
  read_record(lines)

  # Nothing is written while a file it would write is not an install's own.
  set(refused FALSE)
  foreach(path IN LISTS files)
    owner("${lines}" "${path}" own)
    if(own STREQUAL "no")
      say("install: ${root}/${path} exists, and no install wrote it")
      set(refused TRUE)
    elseif(own STREQUAL "changed")
      say("install: ${root}/${path} has changed since an install wrote it")
      set(refused TRUE)
    endif()
  endforeach()
  if(refused AND NOT overwrite STREQUAL "yes")
    say("install: nothing written; make install OVERWRITE=yes replaces them, and make uninstall then removes them")
    file(REMOVE_RECURSE "${stage}")
    forget_lock(${record_folders})
    fail()
  endif()

  # Listed before anything is written: each new content, each folder. The
  # record's own folder, named after the program, is the installs' even
  # where a run stopped before its record made it.
  if(lines STREQUAL "")
    list(APPEND record_folders "${home}")
  endif()
  foreach(dir IN LISTS record_folders)
    list(APPEND lines "D ${dir}")
  endforeach()
  foreach(path IN LISTS files)
    file(SHA256 "${stage}/p/${path}" sum)
    list(APPEND lines "F ${sum} ${path}")
    missing_folders("${path}" made)
    foreach(dir IN LISTS made)
      list(APPEND lines "D ${dir}")
    endforeach()
  endforeach()
  set(write_failed FALSE)
  write_record("${lines}")
  if(write_failed)
    file(REMOVE_RECURSE "${stage}")
    fail()
  endif()

  # Each file whole: under a temporary name beside it, then renamed over it.
  foreach(path IN LISTS files)
    set(target "${root}/${path}")
    message(STATUS "Installing: ${target}")
    configure_file("${stage}/p/${path}" "${target}.jaratok-new" COPYONLY)
    file(RENAME "${target}.jaratok-new" "${target}")
  endforeach()

  # The contents replaced are no install's any more.
  set(kept "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^F ([0-9a-f]+) (.*)$" AND CMAKE_MATCH_2 IN_LIST files)
      file(SHA256 "${stage}/p/${CMAKE_MATCH_2}" sum)
      if(NOT sum STREQUAL CMAKE_MATCH_1)
        continue()
      endif()
    endif()
    list(APPEND kept "${line}")
  endforeach()
  file(REMOVE_RECURSE "${stage}")
  write_record("${kept}")
  if(write_failed)
    fail()
  endif()
elseif(action STREQUAL "uninstall")
  if(NOT EXISTS "${record}")
    say("uninstall: nothing installed in ${root}: ${record} is missing")
    fail()
  endif()
  lock()
  if(NOT locked)
    fail()
  endif()
  read_record(lines)
  if(lines STREQUAL "")
    say("uninstall: nothing installed in ${root}: ${record} is missing")
    forget_lock()
    fail()
  endif()

  set(paths "")
  set(folders "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^F [0-9a-f]+ (.*)$")
      list(APPEND paths "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^D (.*)$")
      list(APPEND folders "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES paths)

  set(kept "")
  foreach(path IN LISTS paths)
    set(target "${root}/${path}")
    # What a stopped install left under its temporary name.
    sums_of("${lines}" "${path}" sums)
    if(EXISTS "${target}.jaratok-new" AND NOT IS_SYMLINK "${target}.jaratok-new"
       AND NOT IS_DIRECTORY "${target}.jaratok-new")
      file(SHA256 "${target}.jaratok-new" sum)
      if(sum IN_LIST sums)
        file(REMOVE "${target}.jaratok-new")
      endif()
    endif()
    owner("${lines}" "${path}" own)
    if(own STREQUAL "")
      continue()
    elseif(own STREQUAL "yes")
      execute_process(COMMAND "${CMAKE_COMMAND}" -E rm -f -- "${target}" RESULT_VARIABLE status)
      if(NOT EXISTS "${target}")
        message(STATUS "Removed: ${target}")
        continue()
      endif()
      say("uninstall: kept ${target}: it cannot be removed")
    else()
      say("uninstall: kept ${target}: it has changed since an install wrote it")
    endif()
    foreach(line IN LISTS lines)
      if(line MATCHES "^F [0-9a-f]+ (.*)$" AND CMAKE_MATCH_1 STREQUAL path)
        list(APPEND kept "${line}")
      endif()
    endforeach()
  endforeach()

  if(NOT kept STREQUAL "")
    foreach(dir IN LISTS folders)
      list(APPEND kept "D ${dir}")
    endforeach()
    set(write_failed FALSE)
    write_record("${kept}")
    say("uninstall: what is kept stays listed in ${record}")
    fail()
  endif()

  # Every file is gone: the record, then the folders, deepest first.
  file(REMOVE "${record}")
  forget_lock()
  set(ordered "")
  foreach(dir IN LISTS folders)
    get_filename_component(absolute "${root}/${dir}" ABSOLUTE)
    string(REGEX REPLACE "[^/]" "" slashes "${absolute}")
    string(LENGTH "${slashes}" depth)
    math(EXPR depth "1000 + ${depth}")
    list(APPEND ordered "${depth} ${dir}")
  endforeach()
  list(REMOVE_DUPLICATES ordered)
  list(SORT ordered ORDER DESCENDING)
  foreach(entry IN LISTS ordered)
    string(REGEX REPLACE "^[0-9]+ " "" dir "${entry}")
    get_filename_component(folder "${root}/${dir}" ABSOLUTE)
    if(NOT IS_DIRECTORY "${folder}")
      continue()
    endif()
    execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      message(STATUS "Removed: ${folder}/")
    else()
      say("uninstall: kept ${folder}/: other files are in it")
    endif()
  endforeach()
else()
  say("usage: JARATOK_ACTION=install|uninstall cmake -P ${CMAKE_CURRENT_LIST_FILE} 3>status")
  fail()
endif()
