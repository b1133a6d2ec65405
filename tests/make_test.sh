#!/usr/bin/env bash
# make_test.sh SOURCE PROGRAM PART
# The Makefile as a user runs it, in the sources (install builds
# build/release there, package build/package) and in copies, in five parts
# that run side by side:
# - install: make install, under umask 077, and make uninstall with each
#   form of PREFIX and DESTDIR (absolute, relative, empty, beginning with
#   -). The install puts the files of the install rules where cmake
#   --install puts them and nothing else, the program 0755, the others
#   0644, the folders it makes 0755, and the installed program counts the
#   example as PROGRAM does. The uninstall removes every one of them, names
#   none as missing, removes an earlier version's record and
#   share/doc/jaratok where it is empty, and leaves every file of the
#   user's as it was, outside DESTDIR too; again, it names each file as not
#   installed and succeeds; it removes a dangling link where the program
#   goes; a file or a folder it cannot remove fails it. make run counts the
#   example, and a variable set on make's command line stays out of the
#   builds make starts.
# - package: make package gives the same bytes with SOURCE_DATE_EPOCH unset
#   or empty, dated the last commit, and cpack refuses one that is no
#   number; uninstall then keeps a file outside DESTDIR.
# - release: from a copy of the sources without git, as a release has
#   them, make package gives a package dated the day of the changelog's
#   entry, and lintian-clean.
# - folders: in a fresh copy, the cross preset keeps a folder for each
#   architecture, each caching its own; make clean removes build/ and
#   every build folder of earlier versions, and nothing else; make builds
#   without the tests, make install builds again first, and cmake -S . -B
#   somewhere builds optimised.
# - values: a missing tool is named, with its package, on standard error
#   before any work, and so are make test-cross's unknown architecture,
#   cross compiler and qemu; a value that is no number, no plain
#   architecture, or a path with a backslash or a newline is refused
#   before any work, and nothing in it runs; values that are right are
#   taken, every Debian architecture among them; every target is phony,
#   and make man-hu takes a TMPDIR with a blank, also after a change to
#   jaratok.1.
# A failing check names its case and what it found, and so does a command
# that fails where none should.
set -Eeuo pipefail
src=$1
prog=$2
part=$3
unset MAKEFLAGS MAKELEVEL MFLAGS PREFIX DESTDIR JOBS ARCH CXX_STANDARD FUZZ_SECONDS BENCH_RECORDS \
  SOURCE_DATE_EPOCH
make=$(command -v make) || { echo "FAILED: the layer test runs make, which is not installed"; exit 1; }
root=$(mktemp -d)
# A relative DESTDIR lands in the folder make runs in, the sources.
dashdest=-make-test-destdir-$$
trap 'rm -rf "$root" "$src/$dashdest"' EXIT
base="$root/it's a \$dir"
mkdir "$base"
log=$root/log
case_="setting up"

# The report goes to the test's own output (3), also from a subshell whose
# output is redirected.
exec 3>&1
fail() {
  {
    echo "FAILED ($case_): $*"
    [ ! -s "$log" ] || { echo "--- the last make said:"; cat "$log"; }
  } >&3
  : >"$root/failed"
  exit 1
}
# A command that fails where none should, in a subshell too: named once.
trap 'status=$?; [ -e "$root/failed" ] && exit 1; fail "line $LINENO: $BASH_COMMAND: status $status"' ERR

# Mode and path of each file and folder under a folder, in order.
listing() {
  (cd "$1" && find . ! -name . | LC_ALL=C sort | while IFS= read -r f; do
    printf '%s %s\n' "$(ls -ld "$f" | cut -c1-10)" "${f#./}"
  done)
}
# Mode, checksum and path of each file and link under a folder.
files() {
  (cd "$1" && find . \( -type f -o -type l \) | LC_ALL=C sort | while IFS= read -r f; do
    printf '%s %s %s\n' "$(ls -ld "$f" | cut -c1-10)" "$( (cat "$f" 2>/dev/null || echo dangling) | cksum)" "${f#./}"
  done)
}
# run_make FOLDER ARGUMENTS...: make there, its output in $log.
run_make() {
  local dir=$1
  shift
  "$make" -s -C "$dir" "$@" >"$log" 2>&1
}

srcp=$(cd "$src" && pwd -P)
# Whether the sources are in git.
in_git() { command -v git >/dev/null && git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; }
# A fresh copy of the tracked sources, as git clone makes them, but without
# git; or where the sources are not in git, why there is none.
fresh_copy() {
  if in_git; then
    copy=$root/copy
    mkdir "$copy"
    git -C "$src" ls-files -z | tar -C "$src" --null -T - -cf - | tar -C "$copy" -xf -
  else
    echo "skipped: the $part tests make a copy of the sources that git tracks, and these are not in git"
    exit 0
  fi
}

part_install() {
  (cd "$src/examples" && "$prog") >"$root/expected.out"
  # Install and uninstall, one row a form of PREFIX and DESTDIR: the values
  # given (@B@ stands for the test's folder, @D@ for a DESTDIR beginning with a
  # dash, relative to the sources, and none for no DESTDIR), where the files
  # must go (@S@: the sources), and whether the user keeps a file of their own
  # in share/doc/jaratok.
  sub() {
    local v=${1//@B@/$base}
    v=${v//@S@/$srcp}
    printf '%s' "${v//@D@/$dashdest}"
  }
  while IFS='|' read -r name prefix destdir where doc; do
    case_="make install and uninstall, $name"
    prefix=$(sub "$prefix")
    destdir=$(sub "$destdir")
    at=$(sub "$where")
    values=("PREFIX=$prefix")
    [ "$destdir" = none ] || values+=("DESTDIR=$destdir")
    # What the user has: their own files beside the program and the docs, an
    # earlier version's record, and, under DESTDIR, the program's path outside it.
    top=$at
    if [ "$destdir" != none ]; then
      top=$destdir
      case $top in /*) ;; *) top=$srcp/$top ;; esac
    fi
    mkdir -p "$at/bin" "$at/share/doc" "$at/share/jaratok"
    echo mine >"$at/bin/mine"
    echo notes >"$at/share/doc/notes"
    if [ "$doc" != no ]; then
      mkdir "$at/share/doc/jaratok"
      if [ "$doc" = yes ]; then echo mine >"$at/share/doc/jaratok/mine"; else echo mine >"$at/share/doc/jaratok/.mine"; fi
    fi
    outside=
    if [ "$destdir" != none ] && [ "${prefix#/}" != "$prefix" ]; then
      outside=$prefix/bin/jaratok
      mkdir -p "$prefix/bin"
      echo theirs >"$outside"
    fi
    user=$(files "$top")
    for f in installed.txt installed.lock installed.token; do
      echo "an earlier install's" >"$at/share/jaratok/$f"
    done

    (umask 077 && run_make "$src" install "${values[@]}") || fail "make install failed"
    got=$(listing "$at" | { grep -v -e ' bin$' -e ' bin/mine$' -e ' share$' -e ' share/doc$' \
      -e ' share/doc/notes$' -e ' share/jaratok' -e ' share/doc/jaratok/\.\{0,1\}mine$' || true; })
    expected='-rwxr-xr-x bin/jaratok
drwxr-xr-x share/doc/jaratok
-rw-r--r-- share/doc/jaratok/README.md
-rw-r--r-- share/doc/jaratok/changelog.gz
-rw-r--r-- share/doc/jaratok/copyright
drwxr-xr-x share/man
drwxr-xr-x share/man/hu
drwxr-xr-x share/man/hu/man1
-rw-r--r-- share/man/hu/man1/jaratok.1.gz
drwxr-xr-x share/man/man1
-rw-r--r-- share/man/man1/jaratok.1.gz'
    [ "$got" = "$expected" ] ||
      fail "make install under umask 077 left in $at, besides the user's files:
$(listing "$at")
expected besides them:
$expected"
    (cd "$src/examples" && "$at/bin/jaratok") >"$root/installed.out" ||
      fail "the installed program failed on the example"
    cmp -s "$root/expected.out" "$root/installed.out" || fail "the installed program counts otherwise"

    run_make "$src" uninstall "${values[@]}" || fail "make uninstall failed"
    ! grep -q 'not installed' "$log" || fail "make uninstall names a file the install rules do not install"
    [ "$(files "$top")" = "$user" ] ||
      fail "make uninstall left more, or less, than the user's files, as they were:
$(files "$top")
expected:
$user"
    [ ! -e "$at/share/jaratok" ] || fail "make uninstall left the earlier record's folder"
    if [ "$doc" != no ]; then
      [ -d "$at/share/doc/jaratok" ] || fail "make uninstall removed share/doc/jaratok with the user's file"
    else
      [ ! -e "$at/share/doc/jaratok" ] || fail "make uninstall left share/doc/jaratok"
    fi
    run_make "$src" uninstall "${values[@]}" || fail "a second make uninstall failed"
    [ "$(grep -c "^not installed: " "$log")" -eq 6 ] || fail "a second make uninstall named not each file"
    ln -s "$at/nowhere" "$at/bin/jaratok"
    run_make "$src" uninstall "${values[@]}" && [ ! -L "$at/bin/jaratok" ] ||
      fail "make uninstall kept a dangling link where the program goes"
    mkdir "$at/bin/jaratok"
    ! run_make "$src" uninstall "${values[@]}" || fail "make uninstall that could not remove a file succeeded"
    rmdir "$at/bin/jaratok"
    [ -z "$outside" ] || [ "$(cat "$outside")" = theirs ] || fail "make uninstall removed $outside, outside DESTDIR"
  done <<'ROWS'
absolute PREFIX|@B@/prefix|none|@B@/prefix|no
absolute PREFIX under DESTDIR|@B@/outside|@B@/dest dir|@B@/dest dir@B@/outside|no
relative PREFIX under DESTDIR|rel|@B@/dest rel|@B@/dest rel@S@/rel|no
empty PREFIX under DESTDIR||@B@/dest empty|@B@/dest empty/usr/local|no
DESTDIR beginning with a dash, a user's file in share/doc/jaratok|@B@/prefix dash|@D@|@S@/@D@@B@/prefix dash|yes
a user's dotfile in share/doc/jaratok|@B@/prefix dot|none|@B@/prefix dot|dot
ROWS

  # A removal that fails makes uninstall fail: with share/doc not writable,
  # share/doc/jaratok is emptied but cannot be removed. Permissions hold
  # for uid 65534, not for root, so where the tests run as root the
  # uninstall runs as 65534, with the Makefile alone in a folder it can
  # reach: uninstall needs no build.
  case_="make uninstall that cannot remove share/doc/jaratok"
  why=
  as=()
  if [ "$(id -u)" -eq 0 ]; then
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    command -v setpriv >/dev/null || why="as root it runs through setpriv (util-linux), which is not installed"
  fi
  if [ -z "$why" ]; then
    locked=$base/locked
    (umask 022 && run_make "$src" install PREFIX="$locked") || fail "make install failed"
    mkdir "$root/alone"
    cp "$src/Makefile" "$root/alone/"
    chmod 755 "$root" "$base" "$root/alone"
    [ "$(id -u)" -ne 0 ] || chown -R 65534:65534 "$locked"
    ${as[@]+"${as[@]}"} test -r "$root/alone/Makefile" || why="uid 65534 cannot reach $root"
  fi
  if [ -z "$why" ]; then
    chmod a-w "$locked/share/doc"
    status=0
    ${as[@]+"${as[@]}"} "$make" -s -C "$root/alone" uninstall PREFIX="$locked" >"$log" 2>&1 || status=$?
    chmod u+w "$locked/share/doc"
    [ "$status" -ne 0 ] && [ -d "$locked/share/doc/jaratok" ] && [ ! -e "$locked/bin/jaratok" ] ||
      fail "status $status, and in share/doc: $(ls -la "$locked/share/doc" 2>&1 || true)"
    # An earlier version's record that cannot be removed fails it too.
    case_="make uninstall that cannot remove an earlier version's record"
    rmdir "$locked/share/doc/jaratok"
    mkdir -p "$locked/share/jaratok"
    echo "an earlier install's" >"$locked/share/jaratok/installed.txt"
    [ "$(id -u)" -ne 0 ] || chown -R 65534:65534 "$locked"
    chmod a-w "$locked/share/jaratok"
    status=0
    ${as[@]+"${as[@]}"} "$make" -s -C "$root/alone" uninstall PREFIX="$locked" >"$log" 2>&1 || status=$?
    chmod u+w "$locked/share/jaratok"
    [ "$status" -ne 0 ] && [ -e "$locked/share/jaratok/installed.txt" ] || fail "status $status"
  else
    echo "skipped: $case_: $why"
  fi

  case_="make run"
  # make run ends with the program's output on the example, after the
  # build's lines; a CDPATH of the user's leads cd nowhere else.
  mkdir -p "$root/cdpath/examples"
  CDPATH=$root/cdpath run_make "$src" run || fail "make run failed"
  [ "$(tail -n "$(wc -l <"$root/expected.out")" "$log")" = "$(cat "$root/expected.out")" ] ||
    fail "make run did not count the example"
  case_="a variable on make's command line"
  run_make "$src" build CMAKE_COMMAND=/bin/false || fail "reached the make that cmake --build starts"
}

# The dates of the files in a package, each once.
dates() { TZ=UTC dpkg-deb --contents "$1" | awk '{ print $4, $5 }' | LC_ALL=C sort -u; }
# Where make package cannot run, why.
no_package() {
  command -v dpkg-shlibdeps >/dev/null || { echo "make package needs dpkg-shlibdeps (dpkg-dev)"; return; }
  command -v file >/dev/null || echo "make package needs file"
}

part_package() {
  if [ -n "$(no_package)" ]; then
    echo "skipped: $(no_package)"
    return
  fi
  # Dated the last commit, SOURCE_DATE_EPOCH unset or empty.
  case_="make package in the sources"
  run_make "$src" package || fail "make package failed"
  deb=$(ls "$src"/build/package/jaratok_*.deb)
  [ "$(tail -n 1 "$log")" = "$deb" ] || fail "make package did not end with the package's path"
  # Its copyright file is Debian's machine-readable format: a header and one
  # paragraph for the files, the license's blank lines written as ".".
  case_="the package's copyright file"
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/jaratok/copyright >"$root/copyright"
  paragraphs=$(awk 'BEGIN { RS = "" } END { print NR }' "$root/copyright")
  [ "$paragraphs" -eq 2 ] && ! grep -qn '^[[:space:]]\{1,\}$' "$root/copyright" ||
    fail "$paragraphs paragraphs, not 2, or a line of blanks: $(grep -n '^[[:space:]]\{1,\}$' "$root/copyright" || true)"
  case_="the package's description"
  summary=$(sed -n 's/^ *DESCRIPTION "\(.*\)")$/\1/p' "$src/CMakeLists.txt")
  [ -n "$summary" ] && [ "$(dpkg-deb -f "$deb" Description | head -n 1)" = "$summary" ] ||
    fail "it begins: $(dpkg-deb -f "$deb" Description | head -n 1)"
  case_="make package in the sources"
  # A package needs no GoogleTest.
  grep -qx 'BUILD_TESTING:BOOL=OFF' "$src/build/package/CMakeCache.txt" || fail "build/package has the tests"
  cp "$deb" "$root/first.deb"
  if in_git; then
    commit=$(TZ=UTC date -d "@$(git -C "$src" log -1 --format=%ct)" '+%Y-%m-%d %H:%M')
    [ "$(dates "$deb")" = "$commit" ] || fail "dated $(dates "$deb"), not the last commit's $commit"
  else
    echo "skipped: the package's date: the sources are not in git"
  fi
  case_="make package with SOURCE_DATE_EPOCH empty"
  SOURCE_DATE_EPOCH='' run_make "$src" package || fail "make package failed"
  cmp -s "$root/first.deb" "$deb" || fail "another package, dated $(dates "$deb")"
  case_="cpack with SOURCE_DATE_EPOCH=1x2, without make"
  status=0
  (cd "$src/build/package" && SOURCE_DATE_EPOCH=1x2 cpack) >"$log" 2>&1 || status=$?
  [ "$status" -ne 0 ] && grep -Fq 'SOURCE_DATE_EPOCH is "1x2": it takes a number; nothing done' "$log" ||
    fail "status $status"
  # make package changes nothing under the prefix: uninstall after it keeps
  # the file at the program's path outside DESTDIR.
  case_="make uninstall under DESTDIR after make package"
  mkdir -p "$base/outside/bin"
  echo theirs >"$base/outside/bin/jaratok"
  run_make "$src" uninstall PREFIX="$base/outside" DESTDIR="$base/dest dir" || fail "make uninstall failed"
  [ "$(cat "$base/outside/bin/jaratok")" = theirs ] || fail "make uninstall removed the file outside DESTDIR"
}

# A package made from a release's sources, without git, is dated the day
# of the changelog's entry, and is lintian-clean.
part_release() {
  if [ -n "$(no_package)" ]; then
    echo "skipped: $(no_package)"
    return
  fi
  fresh_copy
  case_="make package from the sources without git"
  # No repository around the copy answers for it.
  GIT_CEILING_DIRECTORIES=$root run_make "$copy" package || fail "make package failed"
  deb=$(ls "$copy"/build/package/jaratok_*.deb)
  release=$(TZ=UTC date -d "$(sed -n 's/^ -- .*>  //p' "$src/packaging/changelog" | head -n 1)" +%Y-%m-%d)
  [ "$(dates "$deb" | cut -d ' ' -f 1 | uniq)" = "$release" ] ||
    fail "dated $(dates "$deb"), not the changelog's $release"
  if command -v lintian >/dev/null; then
    case_="lintian on the package made without git"
    lintian -I --pedantic --fail-on error,warning,info,pedantic "$deb" >"$log" 2>&1 || fail "lintian failed"
  else
    echo "skipped: lintian on the package made without git: lintian is not installed"
  fi
}

part_folders() {
  fresh_copy
  git -C "$copy" init -q && git -C "$copy" add -A &&
    git -C "$copy" -c user.name=test -c user.email=test@example.org commit -qm sources
  if command -v dpkg-architecture >/dev/null; then
    # The cross preset: a folder for each architecture, caching its own, and
    # its own compiler where the cross compilers are installed. They
    # configure side by side, without the tests, which choose neither.
    archs=(nosuch-a nosuch-b i386 s390x)
    pids=()
    for arch in "${archs[@]}"; do
      triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null || true)
      if [ -n "$triplet" ] && ! command -v "$triplet-g++" >/dev/null; then
        echo "skipped: the cross preset for $arch: $triplet-g++ is not installed"
        pids+=(none)
        continue
      fi
      # Its status is looked at below, as the configure of an unknown one fails.
      (trap - ERR && cd "$copy" && ARCH=$arch cmake --preset cross -DBUILD_TESTING=OFF --log-level=WARNING) \
        >"$root/cross-$arch.log" 2>&1 &
      pids+=($!)
    done
    for i in "${!archs[@]}"; do
      arch=${archs[$i]}
      [ "${pids[$i]}" != none ] || continue
      case_="ARCH=$arch cmake --preset cross"
      triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null || true)
      wait "${pids[$i]}" || [ -z "$triplet" ] || fail "the configure failed: $(cat "$root/cross-$arch.log")"
      [ -n "$triplet" ] ||
        grep -q "Name a Debian architecture that dpkg-architecture (dpkg-dev) knows" "$root/cross-$arch.log" ||
        fail "the configure did not name the architecture: $(cat "$root/cross-$arch.log")"
      grep -qx "JARATOK_ARCH:UNINITIALIZED=$arch" "$copy/build/cross-$arch/CMakeCache.txt" ||
        fail "the folders cache $(cd "$copy/build" && grep -H '^JARATOK_ARCH' cross*/CMakeCache.txt 2>&1 || true)"
      [ -z "$triplet" ] || grep -q "^set(CMAKE_CXX_COMPILER \".*/$triplet-g++\")" \
        "$copy/build/cross-$arch"/CMakeFiles/*/CMakeCXXCompiler.cmake ||
        fail "build/cross-$arch compiles with $(grep -h '^set(CMAKE_CXX_COMPILER ' \
          "$copy/build/cross-$arch"/CMakeFiles/*/CMakeCXXCompiler.cmake 2>&1 || true)"
      # The test preset runs that folder's tests, of which it has none here.
      [ -z "$triplet" ] || [ "$( (cd "$copy" && ARCH=$arch ctest --preset cross -N 2>&1 || true) |
        sed -n 's/^Test project //p')" = "$copy/build/cross-$arch" ] ||
        fail "ctest --preset cross runs $(cd "$copy" && ARCH=$arch ctest --preset cross -N 2>&1 || true)"
    done
  else
    echo "skipped: the cross folders need dpkg-architecture (dpkg-dev)"
  fi

  # make clean removes each folder of this table, build/ and those earlier
  # versions made beside it, and nothing else: not a folder of the user's,
  # not a file, not a tracked file.
  case_="make clean"
  while read -r d; do
    mkdir -p "$copy/$d" && echo made >"$copy/$d/file"
  done <<'FOLDERS'
build/release
build-test
build-sanitize
build-libcxx
build-windows
build-windows-package
build-fuzz
build-bench
build-lint
build-lint-gcc
build-coverage
build-buildflags
build-cross-i386
build-cross-s390x-c++17
FOLDERS
  mkdir "$copy/mybuild" "$copy/build-notes" && echo made >"$copy/mybuild/file" && echo mine >"$copy/build-notes/file"
  echo mine >"$copy/notes.txt"
  run_make "$copy" clean || fail "make clean failed"
  [ "$(git -C "$copy" status --porcelain)" = "?? mybuild/
?? notes.txt" ] || fail "make clean left: $(git -C "$copy" status --porcelain)"
  # git ignores the build folders, so each is looked for.
  left=$(cd "$copy" && find . -maxdepth 1 -name 'build*')
  [ "$left" = ./build-notes ] && [ "$(cat "$copy/build-notes/file")" = mine ] ||
    fail "make clean left $left, not the user's build-notes/ alone"

  # A fresh clone's make builds the program without the tests, optimised,
  # and make install builds again first: a change made since is installed.
  case_="make in a fresh copy"
  run_make "$copy" || fail "make failed"
  grep -qx 'BUILD_TESTING:BOOL=OFF' "$copy/build/release/CMakeCache.txt" && [ ! -e "$copy/build/release/tests" ] ||
    fail "it configured the tests: $(grep '^BUILD_TESTING' "$copy/build/release/CMakeCache.txt" || true)"
  # Nor does the benchmark.
  case_="cmake --preset bench"
  (cd "$copy" && cmake --preset bench --log-level=WARNING) >"$log" 2>&1 || fail "the configure failed"
  grep -qx 'BUILD_TESTING:BOOL=OFF' "$copy/build/bench/CMakeCache.txt" || fail "build/bench has the tests"
  case_="make install after a change to jaratok.1"
  printf '.\\" changed after the build\n' >>"$copy/jaratok.1"
  run_make "$copy" install PREFIX="$root/fresh" || fail "make install failed"
  gzip -dc "$root/fresh/share/man/man1/jaratok.1.gz" | grep -q 'changed after the build' ||
    fail "it installed the page of the build before the change"
  # Where no GoogleTest fits the build, and its sources are not there
  # either, the configure stops and says what to install; it downloads
  # nothing unless asked. A build in libstdc++'s debug mode cannot link the
  # installed one.
  case_="the tests without GoogleTest"
  status=0
  cmake -S "$copy" -B "$root/nogtest" -DCMAKE_CXX_FLAGS=-D_GLIBCXX_DEBUG -DJARATOK_GTEST_SOURCE="$root/none" \
    >"$log" 2>&1 || status=$?
  tr -s ' \n' ' ' <"$log" | grep -q 'GoogleTest not found: install libgtest-dev, or add -DJARATOK_FETCH_GTEST=ON' &&
    [ "$status" -ne 0 ] || fail "status $status"
  case_="cmake -S . -B somewhere"
  cmake -S "$copy" -B "$root/plain" -DBUILD_TESTING=OFF >"$log" 2>&1 || fail "the configure failed"
  grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$root/plain/CMakeCache.txt" ||
    fail "it builds as $(grep '^CMAKE_BUILD_TYPE' "$root/plain/CMakeCache.txt" || true)"
}

part_values() {
  # The Makefile alone in a folder, where a build would fail at once.
  bare=$root/bare
  mkdir "$bare"
  cp "$src/Makefile" "$bare/"
  # refused ARGUMENTS...: make there fails before any work, its message on
  # standard error ($log) and nothing on standard output.
  refused() {
    status=0
    "$make" -s -C "$bare" "$@" >"$root/stdout" 2>"$log" || status=$?
    [ "$status" -ne 0 ] && [ ! -s "$root/stdout" ] && [ ! -e "$bare/build" ] ||
      fail "status $status, standard output: $(cat "$root/stdout")"
  }
  case_="make run without cmake"
  PATH=$root/none refused run
  [ "$(head -n 1 "$log")" = "make run needs cmake: install cmake" ] || fail "it said: $(cat "$log")"
  case_="make test-cross without ARCH"
  refused test-cross
  grep -q '^usage: make test-cross ARCH=i386' "$log" && ! grep -q needs "$log" || fail "it said: $(cat "$log")"
  # What each target makes first: what it needs is made, as make -n shows.
  while IFS='|' read -r goal first; do
    case_="make -n $goal"
    # shellcheck disable=SC2086 # the goal's words
    "$make" -n -C "$bare" $goal >"$log" 2>&1 || true
    grep -Fq -- "$first" "$log" || fail "it does not run $first"
  done <<'FIRST'
|cmake --preset release
build|cmake --preset release
run|cmake --preset release
install|cmake --preset release
check|ctest --preset test
lint|mandoc -Tlint
FIRST
  # The commands of PATH, linked into one folder without any cross compiler
  # or qemu, so that a row can take one out or put a fake one in.
  path=$root/path
  mkdir "$path"
  IFS=: read -r -a dirs <<<"$PATH"
  for d in "${dirs[@]}"; do
    for f in "$d"/*; do
      n=${f##*/}
      case $n in *-linux-gnu*-g++* | qemu-*) continue ;; esac
      [ -e "$path/$n" ] || [ ! -x "$f" ] || ln -s "$f" "$path/$n"
    done
  done
  # Each tool a target needs, missing alone, is named with its package on
  # standard error, before any work. lint-man, which lint makes first, is
  # left out of lint's rows (-o).
  while IFS='|' read -r goal tool package; do
    case_="make $goal without $tool"
    [ -e "$path/$tool" ] || { echo "skipped: $case_: $tool is not installed"; continue; }
    mv "$path/$tool" "$root/hidden"
    # shellcheck disable=SC2086 # the goal's words
    PATH=$path refused $goal
    mv "$root/hidden" "$path/$tool"
    [ "$(head -n 1 "$log")" = "make ${goal##* } needs $tool: install $package" ] || fail "it said: $(cat "$log")"
  done <<'NEEDS'
run|cmake|cmake
package|dpkg-shlibdeps|dpkg-dev
package|file|file
package|cmake|cmake
package-windows|x86_64-w64-mingw32-g++-posix|g++-mingw-w64-x86-64-posix
package-windows|mandoc|mandoc
test|cmake|cmake
test-sanitize|cmake|cmake
test-libcxx|clang++|clang
test-windows|x86_64-w64-mingw32-g++-posix|g++-mingw-w64-x86-64-posix
test-windows|wine|wine
test-buildflags|dpkg-buildflags|dpkg-dev
ARCH=i386 test-cross|cmake|cmake
ARCH=i386 test-cross|dpkg-architecture|dpkg-dev
fuzz|clang++|clang
coverage|gcovr|gcovr
-o lint-man lint|clang-format|clang-format
-o lint-man lint|clang-tidy|clang-tidy
-o lint-man lint|clang++|clang
lint-man|mandoc|mandoc
lint-man|groff|groff-base
lint-man|msgattrib|gettext
lint-man|po4a|po4a
man-hu|po4a|po4a
NEEDS
  # test-cross refuses, before any work, an architecture dpkg-architecture
  # does not know, and names a missing cross compiler or qemu with its
  # package; a fake compiler stands in for the qemu rows.
  if command -v dpkg-architecture >/dev/null; then
    printf '#!/bin/sh\nexit 1\n' >"$root/fake-g++"
    chmod +x "$root/fake-g++"
    while IFS='|' read -r arch compiler message; do
      case_="make test-cross ARCH=$arch, $message"
      rm -f "$path"/*-linux-gnu*-g++
      [ -z "$compiler" ] || ln -s "$root/fake-g++" "$path/$compiler"
      PATH=$path refused test-cross ARCH="$arch"
      # The message is the last line on standard error but make's own.
      said=$(grep -v '^make: \*\*\* \[' "$log" | tail -n 1 | sed 's/^Makefile:[0-9]*: \*\*\* //; s/\.  Stop\.$//')
      [ "$said" = "$message" ] || fail "it said \"$said\""
    done <<'CROSS'
nosucharch||ARCH is "nosucharch": it takes a Debian architecture that dpkg-architecture knows; nothing done
i386||make test-cross needs i686-linux-gnu-g++: install g++-i686-linux-gnu
i386|i686-linux-gnu-g++|make test-cross needs qemu-i386-static: install qemu-user-static
ppc64el|powerpc64le-linux-gnu-g++|make test-cross needs qemu-ppc64le-static: install qemu-user-static
arm64|aarch64-linux-gnu-g++|make test-cross needs qemu-aarch64-static: install qemu-user-static
CROSS
  else
    echo "skipped: make test-cross's refusals need dpkg-architecture (dpkg-dev)"
  fi
  inj=$bare/INJ
  while IFS='|' read -r name value takes; do
    value=$(printf '%s' "$value" | sed "s|INJ|$inj|g; s|NL|\\
|")
    for from in line environment; do
      case_="make with $name=\"$value\" from the $from"
      status=0
      if [ $from = line ]; then
        run_make "$bare" "$name=$value" install || status=$?
      else
        env "$name=$value" "$make" -s -C "$bare" install >"$log" 2>&1 || status=$?
      fi
      [ "$status" -ne 0 ] && grep -Fq "$name is \"$value\": it takes $takes; nothing done" "$log" ||
        fail "status $status, and not the message that it takes $takes"
      [ ! -e "$inj" ] && [ ! -e "$bare/build" ] || fail "it ran something"
    done
  done <<'CASES'
JOBS|1; touch INJ;|a number
JOBS|$(shell touch INJ)|a number
JOBS|2 3|a number
JOBS||a number
FUZZ_SECONDS|`touch INJ`|a number
CXX_STANDARD|17 -DX=1|a number
BENCH_RECORDS|abc|a number
ARCH|i386 ; touch INJ|a Debian architecture such as i386 or arm64
ARCH|$(shell touch INJ)|a Debian architecture such as i386 or arm64
ARCH|-x|a Debian architecture such as i386 or arm64
ARCH|../x|a Debian architecture such as i386 or arm64
ARCH|a.b|a Debian architecture such as i386 or arm64
SOURCE_DATE_EPOCH|abc|a number
SOURCE_DATE_EPOCH|$(shell touch INJ)|a number
PREFIX|/tmp/a\b|no backslash or newline
DESTDIR|/tmp/aNLb|no backslash or newline
CASES
  # Every target is phony: a file of its name in the folder changes nothing.
  for t in $(sed -n 's/^\([a-z][a-z-]*\):.*/\1/p' "$src/Makefile"); do
    case_="make $t with a file named $t"
    : >"$bare/$t"
    out=$("$make" -n -C "$bare" "$t" 2>&1 || true)
    case $out in
      *"Nothing to be done"* | *"is up to date"*) fail "the file stops it: $out" ;;
    esac
    rm "$bare/$t"
  done

  # make man-hu under a TMPDIR whose path holds a blank, which po4a cannot
  # take, makes the page as committed; after a change to jaratok.1, it
  # takes the new paragraph into the template and the translation.
  case_="make man-hu with a blank in TMPDIR"
  if command -v po4a >/dev/null; then
    man=$root/man
    mkdir -p "$man/po" "$root/t mp"
    cp "$src/Makefile" "$src/jaratok.1" "$man/"
    cp "$src/po/po4a.cfg" "$src/po/jaratok.pot" "$src/po/hu.po" "$src/po/hu.add" "$src/po/tidy.awk" "$man/po/"
    TMPDIR="$root/t mp" run_make "$man" man-hu || fail "it failed"
    cmp -s "$man/po/jaratok.hu.1" "$src/po/jaratok.hu.1" || fail "it made another page"
    case_="make man-hu with a blank in TMPDIR, after a change to jaratok.1"
    printf '.PP\nA paragraph added for the test.\n' >>"$man/jaratok.1"
    # Under a UTF-8 locale too: the page is tidied byte by byte.
    LC_ALL=C.UTF-8 TMPDIR="$root/t mp" run_make "$man" man-hu || fail "it failed"
    grep -q '^msgid "A paragraph added for the test."' "$man/po/jaratok.pot" &&
      grep -q '^msgid "A paragraph added for the test."' "$man/po/hu.po" ||
      fail "po/jaratok.pot or po/hu.po lacks the new paragraph"
    # The page is now the one po4a makes, but a paragraph is untranslated.
    case_="make lint-man with a paragraph untranslated"
    if command -v mandoc >/dev/null && command -v groff >/dev/null && command -v msgattrib >/dev/null; then
      status=0
      run_make "$man" lint-man || status=$?
      [ "$status" -ne 0 ] && grep -q '^po/hu.po: fuzzy or untranslated after make man-hu:' "$log" &&
        ! grep -q '^---' "$log" || fail "status $status"
      # man-hu and lint-man leave nothing in /tmp, where they work: here a
      # tmpfs of their own, in a mount namespace, where one can be made.
      case_="make man-hu and lint-man leave nothing in /tmp"
      if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null && unshare --mount true 2>/dev/null; then
        left=$(tar -C "$man" -cf - . | unshare --mount sh -c 'mount -t tmpfs none /tmp && mkdir /tmp/w &&
          tar -C /tmp/w -xf - && { make -s -C /tmp/w man-hu; make -s -C /tmp/w lint-man; } >/dev/null 2>&1
          ls -A /tmp')
        [ "$left" = w ] || fail "left in /tmp: $left"
      else
        echo "skipped: $case_: a tmpfs of their own needs root and unshare (util-linux)"
      fi
      # Both pages as po4a makes them, but jaratok.1 is not clean to mandoc.
      case_="make lint-man with a finding of mandoc's"
      lint=$root/lint
      mkdir -p "$lint/po"
      cp "$src/Makefile" "$src/jaratok.1" "$lint/"
      cp "$src/po/po4a.cfg" "$src/po/jaratok.pot" "$src/po/hu.po" "$src/po/hu.add" "$src/po/tidy.awk" "$lint/po/"
      printf '.\\" a comment that ends in a blank \n' >>"$lint/jaratok.1"
      run_make "$lint" man-hu || fail "make man-hu failed"
      status=0
      run_make "$lint" lint-man || status=$?
      [ "$status" -ne 0 ] && grep -q 'whitespace at end of input line' "$log" && ! grep -q '^---' "$log" ||
        fail "status $status"
    else
      echo "skipped: $case_: it needs mandoc, groff and msgattrib (gettext)"
    fi
  else
    echo "skipped: make man-hu with a blank in TMPDIR needs po4a"
  fi
  # Values that are what they should be are taken.
  case_="make with good values"
  run_make "$bare" -n install JOBS=1234567890 CXX_STANDARD=17 FUZZ_SECONDS=60 BENCH_RECORDS=9 \
    ARCH=arm64-x PREFIX="$base/prefix" DESTDIR="$base/dest dir" SOURCE_DATE_EPOCH=1797292800 || fail "refused"
  case_="make with SOURCE_DATE_EPOCH empty, which counts as unset"
  SOURCE_DATE_EPOCH='' run_make "$bare" -n install || fail "refused"
  # Every Debian architecture: of the names dpkg-architecture lists, each
  # that holds a character no name before it held, so that together they
  # hold every character any name holds.
  if command -v dpkg-architecture >/dev/null; then
    for arch in $(dpkg-architecture -L | awk '{
        n = 0
        for (i = 1; i <= length($0); i++) { c = substr($0, i, 1); if (!(c in seen)) { seen[c] = 1; n++ } }
        if (n) print }'); do
      case_="make -n test-cross ARCH=$arch"
      run_make "$bare" -n test-cross ARCH="$arch" || fail "refused"
    done
  else
    echo "skipped: the names of Debian's architectures need dpkg-architecture (dpkg-dev)"
  fi
}

case $part in
  install | package | release | folders | values) "part_$part" ;;
  *) fail "no part $part: install, package, release, folders or values" ;;
esac
echo "make_test $part: all passed"
