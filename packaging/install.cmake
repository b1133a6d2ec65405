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
# copied into place can still be uninstalled. One line an entry, between a
# first line that names the record's form and a last that counts them, so
# that a record cut short at any byte is known for it:
#   V 2
#   F <sha256> <path>   a content an install put at path; a path may have
#                       several while an install replaces it
#   D <path>            a folder an install made; .. for one above the
#                       prefix, . for the prefix itself
#   E <entries>
# A record of the first form, written before, has the entries alone. A
# line of no such form, a path that is absolute or climbs out of the prefix
# (other than a D line's leading ..), or a record cut short stops install
# and uninstall before anything is done. A path counts as an install's own
# only while a regular file is there whose content has a checksum listed
# for it: a file of the user's never does, nor a link, whatever it points
# to. A folder, FIFO, socket or device where a file goes install refuses,
# OVERWRITE or not, and uninstall keeps; none is ever read.
#
# install stages the build's files under the build folder, then, holding
# the record's lock: refuses to write anything if a file it would write
# exists and is not an install's own, unless JARATOK_OVERWRITE is yes;
# lists each new checksum and each folder it will make; writes each file
# under a temporary name beside it (<path>.jaratok-new) and renames it into
# place; and drops the checksums it has replaced. An install stopped at any
# point leaves each path with a content the record names, or the user's.
# <path>.jaratok-new is the installer's own working name, as .dpkg-new is
# dpkg's: install and uninstall remove a file or link there whatever it
# holds, and refuse to go on past anything else.
#
# The folders the record is in (share/jaratok, and share, the prefix and
# those above it where an install made them) outlive it: a mark, an empty
# folder <folder>.jaratok-made beside the highest of them, names them and
# those under it on the record's way, from before a run makes them, or
# removes the record, until the record lists them, or they are gone. mkdir
# and rmdir make and remove a mark; neither follows a link.
#
# uninstall removes each listed file whose content has a listed checksum,
# and what a stopped install left under a working name, then, once every
# file is gone, each listed folder left empty, then marks the record's
# folders, removes the record, and last those folders, each mark with the
# folder it stands beside. A file that has changed since, or cannot be
# removed, it names and keeps listed, and fails.
# A folder that holds other files now it names and forgets, as dpkg does:
# that is no failure; one it cannot remove for another reason it names
# with the reason, and fails, keeping the record, or the mark. An uninstall
# that finds no record removes what a stopped run left: the lock's files,
# the record's working file, and the marked folders and the installs' own,
# share/jaratok, where that leaves them empty; it still fails, as nothing
# is installed.
#
# The record is replaced whole: written beside it (installed.txt.new) and
# renamed into place, so that it is never half written, and a write that
# fails (a full disk), or is cut short, stops the run with the record as it
# was. Modes come from the caller's umask, which make sets to 022.
#
# It runs test -f to tell a file from a FIFO, and mkdir, rmdir and ls for
# the folders: without test it does nothing and says so; a folder that
# rmdir cannot remove it names with the reason.
#
# Runs into one prefix take turns, holding a lock on share/jaratok/
# installed.lock, which the system releases when the holder ends, however
# it ends; a run that has to wait says so once. A link, folder or special
# file where the lock's files go stops the run: none is followed or
# opened. uninstall removes the lock file with the record: a run that was
# waiting on the removed file sees that the token beside it
# (installed.token) is no longer the one it read, and takes the lock again,
# marking the folders it makes for it.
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
  elseif(name STREQUAL "BUILD" AND value MATCHES "[][*?]")
    set(reason "one of [ ] * ?, which CMake takes for a pattern in the build folder")
  else()
    return()
  endif()
  say("${action}: ${name} holds ${reason}; nothing done")
  set(refused TRUE PARENT_SCOPE)
endfunction()

# Whether path is one a record may hold: relative, with no empty, . or ..
# component; a folder's may also be . (the prefix) or .. components alone
# (a folder above it), as CMake writes them, with or without a last /.
function(valid_path type path out)
  set(${out} FALSE PARENT_SCOPE)
  if(type STREQUAL "D" AND (path STREQUAL "." OR path MATCHES "^(\\.\\./)*\\.\\./?$"))
    set(${out} TRUE PARENT_SCOPE)
  elseif(NOT path STREQUAL "" AND NOT path MATCHES "^/|//|/$|(^|/)\\.\\.?(/|$)")
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# The record's entries, in out, each line checked first: where one is
# damaged, or the record is cut short, it says which and sets damaged.
function(read_record out)
  set(${out} "" PARENT_SCOPE)
  kind_of("${record}" kind)
  if(kind STREQUAL "")
    return()
  elseif(NOT kind STREQUAL "file")
    describe(${kind} what)
    say("${action}: ${record} is ${what}, not the record; nothing done")
    set(damaged TRUE PARENT_SCOPE)
    return()
  endif()
  file(STRINGS "${record}" all)
  set(lines "")
  set(number 0)
  set(form 1)
  set(ended FALSE)
  foreach(line IN LISTS all)
    math(EXPR number "${number} + 1")
    set(bad "")
    string(LENGTH "${line}" length)
    if(ended)
      set(bad "it follows the last line")
    elseif(number EQUAL 1 AND line STREQUAL "V 2")
      set(form 2)
      continue()
    elseif(form EQUAL 2 AND line MATCHES "^E ([0-9]+)$")
      list(LENGTH lines count)
      if(NOT CMAKE_MATCH_1 EQUAL count)
        set(bad "it counts ${CMAKE_MATCH_1} entries, and there are ${count}")
      endif()
      set(ended TRUE)
    elseif(line MATCHES "^F " AND length GREATER 67)
      string(SUBSTRING "${line}" 2 64 sum)
      string(SUBSTRING "${line}" 66 1 blank)
      string(SUBSTRING "${line}" 67 -1 path)
      valid_path(F "${path}" ok)
      if(NOT sum MATCHES "^[0-9a-f]+$" OR NOT blank STREQUAL " ")
        set(bad "it is no entry")
      elseif(NOT ok)
        set(bad "its path is absolute or leaves the prefix")
      endif()
    elseif(line MATCHES "^D (.*)$")
      valid_path(D "${CMAKE_MATCH_1}" ok)
      if(NOT ok)
        set(bad "its path is absolute or leaves the prefix")
      endif()
    else()
      set(bad "it is no entry")
    endif()
    if(NOT bad STREQUAL "")
      say("${action}: ${record} is damaged at line ${number}, \"${line}\": ${bad}; nothing done")
      set(damaged TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT ended)
      list(APPEND lines "${line}")
    endif()
  endforeach()
  set(whole TRUE)
  if(form EQUAL 2)
    file(SIZE "${record}" size)
    math(EXPR last "${size} - 1")
    file(READ "${record}" end OFFSET ${last} LIMIT 1 HEX)
    if(NOT end STREQUAL "0a")
      set(whole FALSE)
    endif()
  endif()
  if(form EQUAL 2 AND (NOT ended OR NOT whole))
    say("${action}: ${record} is cut short: it does not end with the whole line that counts its entries; nothing done")
    set(damaged TRUE PARENT_SCOPE)
    return()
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
  # What a stopped run left there goes; a link is removed, never written
  # through.
  clear_working("${record}.new" kind)
  if(NOT kind STREQUAL "")
    describe(${kind} what)
    say("${action}: ${record}.new is ${what}, where the record is written first; the record is as it was")
    set(write_failed TRUE PARENT_SCOPE)
    return()
  endif()
  list(REMOVE_DUPLICATES lines)
  list(LENGTH lines count)
  string(REPLACE ";" "\n" text "${lines}")
  set(text "V 2\n${text}\nE ${count}\n")
  file(WRITE "${record}.new" "${text}")
  file(SIZE "${record}.new" size)
  string(LENGTH "${text}" expected)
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

# What is at target, never followed nor read: "" for nothing, "file" for a
# regular file, "link", "folder", or "special" for a FIFO, a socket or a
# device.
function(kind_of target out)
  if(IS_SYMLINK "${target}")
    set(kind link)
  elseif(IS_DIRECTORY "${target}")
    set(kind folder)
  elseif(NOT EXISTS "${target}")
    set(kind "")
  else()
    execute_process(COMMAND test -f "${target}" RESULT_VARIABLE status)
    if(status EQUAL 0)
      set(kind file)
    else()
      set(kind special)
    endif()
  endif()
  set(${out} "${kind}" PARENT_SCOPE)
endfunction()

# Removes the file or link a stopped run left at the working name path,
# whatever it holds, never following it. What is still there, by kind, in
# out: "" once nothing is.
function(clear_working path out)
  kind_of("${path}" kind)
  if(kind STREQUAL "file" OR kind STREQUAL "link")
    file(REMOVE "${path}")
    kind_of("${path}" kind)
  endif()
  set(${out} "${kind}" PARENT_SCOPE)
endfunction()

# What a kind that no install replaces is, for a message.
function(describe kind out)
  if(kind STREQUAL "file")
    set(${out} "a file that cannot be removed" PARENT_SCOPE)
  elseif(kind STREQUAL "folder")
    set(${out} "a folder" PARENT_SCOPE)
  elseif(kind STREQUAL "link")
    set(${out} "a link" PARENT_SCOPE)
  else()
    set(${out} "a FIFO, socket or device" PARENT_SCOPE)
  endif()
endfunction()

# Whether the file at path (relative to the root) is an install's own:
# "yes"; "changed" if it was one but is now a link, or a content with no
# listed checksum; "no" if no install put it there; "folder" or "special"
# for what no install replaces; "" if nothing is there. Only a regular
# file is read.
function(owner lines path out)
  set(target "${root}/${path}")
  kind_of("${target}" kind)
  if(NOT kind STREQUAL "file" AND NOT kind STREQUAL "link")
    set(${out} "${kind}" PARENT_SCOPE)
    return()
  endif()
  sums_of("${lines}" "${path}" sums)
  set(result no)
  if(NOT sums STREQUAL "")
    set(result changed)
    if(kind STREQUAL "file")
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
  # Neither is followed nor waited on: a link could lead the lock's writes
  # to a user's file, and a FIFO would never open.
  foreach(file IN ITEMS "${lockfile}" "${tokenfile}")
    kind_of("${file}" kind)
    if(NOT kind STREQUAL "" AND NOT kind STREQUAL "file")
      describe(${kind} what)
      say("${action}: ${file} is ${what}, where the installs keep their lock; nothing done")
      set(locked FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(said FALSE)
  while(TRUE)
    # The lock makes the folders it is in: marked first, and kept in made,
    # as the record does not list them yet.
    missing_folders("${home}/installed.lock" missing)
    if(NOT missing STREQUAL "")
      list(GET missing -1 top)
      get_filename_component(top "${root}/${top}" ABSOLUTE)
      mark("${top}")
      if(NOT marked)
        say("${action}: nothing done")
        set(locked FALSE PARENT_SCOPE)
        return()
      endif()
      foreach(dir IN LISTS missing)
        get_filename_component(dir "${root}/${dir}" ABSOLUTE)
        list(APPEND made "${dir}")
      endforeach()
      set(made "${made}" PARENT_SCOPE)
    endif()
    set(before "")
    if(EXISTS "${tokenfile}")
      file(READ "${tokenfile}" before)
    endif()
    file(LOCK "${lockfile}" GUARD PROCESS TIMEOUT 0 RESULT_VARIABLE got)
    if(NOT got STREQUAL "0")
      if(got MATCHES "Timeout" AND NOT said)
        say("${action}: waiting for another install or uninstall in ${root}")
        set(said TRUE)
      endif()
      file(LOCK "${lockfile}" GUARD PROCESS)
    endif()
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

# Where no record is left: removes the lock's files, then the folders on
# the record's way that this run made, those marked, and the installs' own
# folder if it is left empty; quietly at an install, which has written
# nothing.
function(forget_way)
  if(EXISTS "${record}")
    return()
  endif()
  # As the lock is held: a run waiting on it takes the lock again.
  file(REMOVE "${tokenfile}" "${lockfile}")
  set(quiet FALSE)
  if(action STREQUAL "install")
    set(quiet TRUE)
  endif()
  clear_working("${record}.new" kind)
  if(NOT kind STREQUAL "")
    if(NOT quiet)
      describe(${kind} what)
      say("uninstall: kept ${record}.new: it is ${what}, which no install leaves")
    endif()
    set(failed TRUE PARENT_SCOPE)
    return()
  endif()
  marked(own)
  list(GET way 0 home_folder)
  clear_way(${quiet} ${made} ${own} "${home_folder}")
  if(failed)
    set(failed TRUE PARENT_SCOPE)
  endif()
endfunction()

# The folders on the record's way that installs made, deepest first, in
# out: those from the record's own up to the highest with a mark beside it.
# A mark, a folder named <folder>.jaratok-made, is made before the folder,
# and goes once the record lists the folder, or the folder is gone: a run
# stopped in between leaves what it made known. mkdir and rmdir make and
# remove it, and neither follows a link.
function(marked out)
  set(chain "")
  set(found "")
  foreach(dir IN LISTS way)
    list(APPEND chain "${dir}")
    if(IS_DIRECTORY "${dir}.jaratok-made" AND NOT IS_SYMLINK "${dir}.jaratok-made")
      set(found "${chain}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Makes the mark beside folder, unless it is there; marked says whether it
# is.
function(mark folder)
  set(marked TRUE PARENT_SCOPE)
  if(IS_DIRECTORY "${folder}.jaratok-made" AND NOT IS_SYMLINK "${folder}.jaratok-made")
    return()
  endif()
  execute_process(COMMAND mkdir -- "${folder}.jaratok-made" RESULT_VARIABLE status OUTPUT_QUIET
                  ERROR_VARIABLE reason ERROR_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    if(reason STREQUAL "")
      set(reason "mkdir: ${status}")
    endif()
    say("${action}: ${folder}.jaratok-made, which marks the folders installs make, cannot be made: ${reason}")
    set(marked FALSE PARENT_SCOPE)
  endif()
endfunction()

# Removes the marks on the record's way, once the record lists what they
# name; one that cannot go a later run removes.
function(unmark)
  foreach(dir IN LISTS way)
    if(IS_DIRECTORY "${dir}.jaratok-made" AND NOT IS_SYMLINK "${dir}.jaratok-made")
      execute_process(COMMAND rmdir -- "${dir}.jaratok-made" OUTPUT_QUIET ERROR_QUIET)
    endif()
  endforeach()
endfunction()

# Removes folder if it is empty. One that holds other files now it names
# and keeps, which is no failure; one it cannot remove for another reason
# it names with the reason, and sets failed.
function(remove_folder folder)
  if(NOT IS_DIRECTORY "${folder}")
    return()
  endif()
  execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE status OUTPUT_QUIET
                  ERROR_VARIABLE reason ERROR_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ls -A -- "${folder}" OUTPUT_VARIABLE inside ERROR_QUIET)
  if(quiet)
    if(NOT status EQUAL 0 AND inside STREQUAL "")
      set(failed TRUE PARENT_SCOPE)
    endif()
  elseif(status EQUAL 0)
    message(STATUS "Removed: ${folder}/")
  elseif(NOT inside STREQUAL "")
    say("uninstall: kept ${folder}/: other files are in it")
  else()
    if(reason STREQUAL "")
      set(reason "rmdir: ${status}")
    endif()
    say("uninstall: kept ${folder}/: ${reason}")
    set(failed TRUE PARENT_SCOPE)
  endif()
endfunction()

# Removes the folders given that are on the record's way, deepest first,
# each mark with the folder it stands beside, so that one standing higher
# still names those left. A folder kept for a reason other than the files
# in it stops it, the marks left for a later uninstall. Says nothing if
# quiet, as where an install stops before it has written anything.
function(clear_way quiet)
  set(failed FALSE)
  foreach(dir IN LISTS way)
    if(dir IN_LIST ARGN)
      remove_folder("${dir}")
      if(failed)
        break()
      endif()
    endif()
    if(IS_DIRECTORY "${dir}.jaratok-made" AND NOT IS_SYMLINK "${dir}.jaratok-made")
      execute_process(COMMAND rmdir -- "${dir}.jaratok-made" RESULT_VARIABLE status OUTPUT_QUIET
                      ERROR_VARIABLE reason ERROR_STRIP_TRAILING_WHITESPACE)
      if(NOT status EQUAL 0)
        if(NOT quiet)
          say("uninstall: kept ${dir}.jaratok-made/: ${reason}")
        endif()
        set(failed TRUE)
        break()
      endif()
    endif()
  endforeach()
  if(failed)
    set(failed TRUE PARENT_SCOPE)
  endif()
endfunction()

# A file is told from a FIFO by test -f alone: without it every file would
# look like one.
execute_process(COMMAND test -f "${CMAKE_CURRENT_LIST_FILE}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  say("${action}: test cannot be run (${status}); it tells a file from a FIFO; nothing done")
  fail()
endif()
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
# The folders from the record's own up to the top of the file system,
# deepest first.
set(way "")
get_filename_component(dir "${root}/${home}" ABSOLUTE)
get_filename_component(up "${dir}" DIRECTORY)
while(NOT up STREQUAL dir AND NOT up STREQUAL "")
  list(APPEND way "${dir}")
  set(dir "${up}")
  get_filename_component(up "${dir}" DIRECTORY)
endwhile()
set(made "")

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
  if(files STREQUAL "")
    file(REMOVE_RECURSE "${stage}")
    say("install: cmake --install put no file in ${stage}; nothing written")
    fail()
  endif()

  lock()
  if(NOT locked)
    file(REMOVE_RECURSE "${stage}")
    fail()
  endif()
  # The record's folders this run made, and those a stopped run marked.
  marked(own)
  set(record_folders ${made} ${own})
  set(damaged FALSE)
  read_record(lines)
  if(damaged)
    file(REMOVE_RECURSE "${stage}")
    fail()
  endif()

  # Nothing is written while a file it would write is not an install's own,
  # nor ever where a folder or a special file is in the way, at a path or
  # at its working name.
  set(refused FALSE)
  set(blocked FALSE)
  foreach(path IN LISTS files)
    owner("${lines}" "${path}" own)
    if(own STREQUAL "no")
      say("install: ${root}/${path} exists, and no install wrote it")
      set(refused TRUE)
    elseif(own STREQUAL "changed")
      say("install: ${root}/${path} has changed since an install wrote it")
      set(refused TRUE)
    elseif(own STREQUAL "folder" OR own STREQUAL "special")
      describe(${own} what)
      say("install: ${root}/${path} is ${what}, where a file goes; no install replaces it")
      set(blocked TRUE)
    endif()
    kind_of("${root}/${path}.jaratok-new" kind)
    if(kind STREQUAL "folder" OR kind STREQUAL "special")
      describe(${kind} what)
      say("install: ${root}/${path}.jaratok-new is ${what}, where the install writes its file first; no install replaces it")
      set(blocked TRUE)
    endif()
  endforeach()
  if(blocked)
    say("install: nothing written; move them out of the way first")
    file(REMOVE_RECURSE "${stage}")
    forget_way()
    fail()
  endif()
  if(refused AND NOT overwrite STREQUAL "yes")
    say("install: nothing written; make install OVERWRITE=yes replaces them, and make uninstall then removes them")
    file(REMOVE_RECURSE "${stage}")
    forget_way()
    fail()
  endif()

  # Listed before anything is written: each new content, each folder. The
  # record's own folder, named after the program, is the installs' even
  # where a run stopped before its record made it.
  if(lines STREQUAL "")
    list(GET way 0 dir)
    list(APPEND record_folders "${dir}")
  endif()
  foreach(dir IN LISTS way)
    if(dir IN_LIST record_folders)
      file(RELATIVE_PATH relative "${root}" "${dir}")
      if(relative STREQUAL "")
        set(relative ".")
      endif()
      list(APPEND lines "D ${relative}")
    endif()
  endforeach()
  foreach(path IN LISTS files)
    file(SHA256 "${stage}/p/${path}" sum)
    list(APPEND lines "F ${sum} ${path}")
    missing_folders("${path}" file_folders)
    foreach(dir IN LISTS file_folders)
      list(APPEND lines "D ${dir}")
    endforeach()
  endforeach()
  set(write_failed FALSE)
  write_record("${lines}")
  if(write_failed)
    file(REMOVE_RECURSE "${stage}")
    fail()
  endif()
  unmark()

  # Each file whole: under a temporary name beside it, then renamed over it.
  # Whatever a stopped run left under that name goes first: a link there is
  # removed, never written through.
  foreach(path IN LISTS files)
    set(target "${root}/${path}")
    message(STATUS "Installing: ${target}")
    file(REMOVE "${target}.jaratok-new")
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
    # What a run stopped before its record, or after it, left: the lock's
    # files, the folders it marked, and the installs' own folder, where that
    # is left empty.
    kind_of("${lockfile}" lock_kind)
    kind_of("${tokenfile}" token_kind)
    marked(own)
    set(left FALSE)
    foreach(dir IN LISTS own)
      if(IS_DIRECTORY "${dir}")
        set(left TRUE)
      endif()
    endforeach()
    if(IS_DIRECTORY "${root}/${home}" AND NOT IS_SYMLINK "${root}/${home}")
      execute_process(COMMAND ls -A -- "${root}/${home}" OUTPUT_VARIABLE inside ERROR_QUIET)
      if(inside STREQUAL "")
        set(left TRUE)
      endif()
    endif()
    kind_of("${record}.new" new_kind)
    if(lock_kind STREQUAL "file" OR token_kind STREQUAL "file" OR new_kind STREQUAL "file"
       OR new_kind STREQUAL "link")
      set(left TRUE)
    endif()
    if(NOT left)
      clear_way(FALSE)
    else()
      lock()
      if(locked)
        forget_way()
      endif()
    endif()
    fail()
  endif()
  lock()
  if(NOT locked)
    fail()
  endif()
  if(NOT EXISTS "${record}")
    say("uninstall: nothing installed in ${root}: ${record} is missing")
    forget_way()
    fail()
  endif()
  set(damaged FALSE)
  read_record(lines)
  if(damaged)
    fail()
  endif()
  # The record's working name goes first, as it would at an install.
  clear_working("${record}.new" kind)
  if(NOT kind STREQUAL "")
    describe(${kind} what)
    say("uninstall: ${record}.new is ${what}, where the record is written first; nothing done")
    fail()
  endif()
  if(lines STREQUAL "")
    say("uninstall: nothing installed in ${root}: ${record} is empty")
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
    # What a stopped install left under its working name goes, whatever it
    # holds; a folder or a special file there no install made.
    set(left FALSE)
    clear_working("${target}.jaratok-new" kind)
    if(kind STREQUAL "file" OR kind STREQUAL "link")
      say("uninstall: kept ${target}.jaratok-new: it cannot be removed")
      set(left TRUE)
    elseif(NOT kind STREQUAL "")
      describe(${kind} what)
      say("uninstall: kept ${target}.jaratok-new: it is ${what}, which no install leaves")
      set(left TRUE)
    endif()
    owner("${lines}" "${path}" own)
    if(own STREQUAL "yes")
      execute_process(COMMAND "${CMAKE_COMMAND}" -E rm -f -- "${target}" RESULT_VARIABLE status)
      if(NOT EXISTS "${target}" AND NOT IS_SYMLINK "${target}")
        message(STATUS "Removed: ${target}")
      else()
        say("uninstall: kept ${target}: it cannot be removed")
        set(left TRUE)
      endif()
    elseif(own STREQUAL "folder" OR own STREQUAL "special")
      describe(${own} what)
      say("uninstall: kept ${target}: it is ${what} now, not the file an install wrote")
      set(left TRUE)
    elseif(NOT own STREQUAL "")
      say("uninstall: kept ${target}: it has changed since an install wrote it")
      set(left TRUE)
    endif()
    if(NOT left)
      continue()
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
    if(NOT write_failed)
      unmark()
    endif()
    say("uninstall: what is kept stays listed in ${record}")
    fail()
  endif()

  # Every file is gone: the folders, deepest first, but for those on the
  # record's way; then the record, so that a run stopped before it, or one
  # that keeps a folder, can be run again; then the record's folders.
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
  list(GET way 0 home_folder)
  set(later "")
  foreach(entry IN LISTS ordered)
    string(REGEX REPLACE "^[0-9]+ " "" dir "${entry}")
    get_filename_component(folder "${root}/${dir}" ABSOLUTE)
    string(FIND "${home_folder}/" "${folder}/" at)
    if(at EQUAL 0 OR folder STREQUAL "/")
      list(APPEND later "${folder}")
    else()
      remove_folder("${folder}")
    endif()
  endforeach()
  if(failed)
    say("uninstall: the folders kept stay listed in ${record}")
    fail()
  endif()
  # The record's own folders outlive it: a mark beside the highest says
  # they are the installs' until they are gone.
  set(top "")
  foreach(dir IN LISTS way)
    if(NOT dir IN_LIST later)
      break()
    endif()
    set(top "${dir}")
  endforeach()
  if(NOT top STREQUAL "")
    mark("${top}")
    if(NOT marked)
      say("uninstall: the folders stay listed in ${record}")
      fail()
    endif()
  endif()
  file(REMOVE "${record}" "${tokenfile}" "${lockfile}")
  clear_way(FALSE ${later})
  if(failed)
    fail()
  endif()
else()
  say("usage: JARATOK_ACTION=install|uninstall cmake -P ${CMAKE_CURRENT_LIST_FILE} 3>status")
  fail()
endif()
