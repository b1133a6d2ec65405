#!/bin/sh
# install_test.sh SOURCE
# make install, make uninstall and make clean, in a fresh folder whose path
# holds a space and that the user nobody can reach wherever the sources are:
# - a build that fails fails make build and make install; a build folder
#   make configures is a Release build;
# - install twice into a prefix where someone else's files already are, and
#   under DESTDIR; uninstall, which needs no build folder, leaves each as it
#   was; the record lives in the prefix with paths relative to it, so that
#   a staged tree copied elsewhere is uninstalled there;
# - make clean, of the build folder or of all, forgets no install;
# - an install over a file no install wrote, a dangling link among them, or
#   over an installed file changed since, names it, says which, and writes
#   nothing, also with OVERWRITE=no; OVERWRITE=yes replaces them, and
#   uninstall then removes them; anything but yes or no is refused;
# - a link at an install path is never the install's, even to a copy of
#   what it installed; a content an upgrade replaced is no longer the
#   install's either;
# - each file and the record are replaced whole, under a new file number;
# - uninstall keeps a file changed since the install, and one it cannot
#   remove, names each, fails, and keeps them listed for the next try; a
#   folder that other files keep it names, and succeeds;
# - an install killed at any point leaves each path with a content the
#   record names, or with the user's file put there after, which neither a
#   later uninstall nor install takes for its own;
# - a full disk stops an install with the record as it was, also where it
#   takes a part of the record's write;
# - installs at once into one prefix, from one build folder and from two,
#   and into two prefixes, all succeed and are all recorded; installs at
#   once on a fresh build folder build once and all succeed, also where
#   one is stopped as it lists the folder another has just marked;
# - paths are data: quotes, $, backticks, a trailing space and a leading
#   dash are taken as they are; a newline, a backslash or a semicolon is
#   refused before anything is written, though not in a build folder that
#   uninstall does not use; no make below ours sees a value, and CDPATH
#   changes nothing, also where it finds another folder of BUILD's name;
# - make clean removes the checkout's own build folders only where make
#   made them, and in a build folder a user names only what the build wrote
#   there: never the user's files, a home folder's included, nor what is
#   mounted in a build folder;
# - a build folder CMake would write over is refused before anything is
#   written: a user's folder with files, a file, an empty name, a name with
#   a list separator or a pattern, another project's build folder; an
#   empty folder of the user's, and one the user configured through a link
#   to the sources, are built in;
# - no run leaves a file in the temporary folder.
set -eu
src=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
work=$root/"with space"
mkdir -p "$work"
# Every run below keeps its working files out of here.
TMPDIR=$root/tmp
export TMPDIR
mkdir "$TMPDIR"
# This runs make afresh, not as part of the make that may run the tests.
unset MAKEFLAGS MAKELEVEL MFLAGS DESTDIR PREFIX OVERWRITE BUILD CDPATH CMAKE_BUILD_TYPE
build=$work/build

fail() {
  echo "$@"
  exit 1
}
# Runs make in the sources with these arguments; its output goes to the log.
mk() {
  make -s -C "$src" BUILD="$build" "$@" >"$work/log" 2>&1
}
# Like mk, and fails the test, showing the log, if make fails.
ok() {
  mk "$@" || {
    cat "$work/log"
    fail "make $* failed"
  }
}
# Like mk, and fails the test if make succeeds.
refused() {
  ! mk "$@" || fail "make $* succeeded: $(cat "$work/log")"
}
logged() {
  grep -Fq -- "$1" "$work/log" || fail "$2: $(cat "$work/log")"
}
listing() { (cd "$1" && find . -exec ls -ld {} + | awk '{ $6 = $7 = $8 = ""; print }' | LC_ALL=C sort); }
# The record of prefix $1.
record() { printf '%s\n' "$1/share/jaratok/installed.txt"; }
# The installer itself, without make, into prefix $1, from build folder $2
# or $build. Run it in the background only: it takes the place of the shell
# that runs it, so that $! is the installer and a kill reaches it, not a
# shell that would leave it running on.
installer() {
  JARATOK_ACTION=install JARATOK_BUILD="${2:-$build}" JARATOK_PREFIX="$1" JARATOK_PID=$$ \
    exec cmake -P "$src/packaging/install.cmake" 3>/dev/null
}

prefix="$work/pre fix"
mkdir -p "$prefix/share/doc"
echo other >"$prefix/share/doc/other.txt"
original=$(listing "$prefix")

# Installed twice, as an upgrade does, then under DESTDIR. The build folder
# make configures is a Release build, whatever build type CMake would take
# from the environment.
CMAKE_BUILD_TYPE=Debug
export CMAKE_BUILD_TYPE
ok PREFIX="$prefix" install
unset CMAKE_BUILD_TYPE
ok PREFIX="$prefix" install
ok DESTDIR="$work/stage" PREFIX=/usr install
test -x "$prefix/bin/jaratok"
test -x "$work/stage/usr/bin/jaratok"
# The build folder make made is marked as its own, for make clean.
[ -f "$build/.made-by-make" ] || fail "make marked no build folder it made: $(ls -A "$build")"
grep -qx "CMAKE_BUILD_TYPE:STRING=Release" "$build/CMakeCache.txt" ||
  fail "make configured a build folder that is no Release build: $(grep CMAKE_BUILD_TYPE: "$build/CMakeCache.txt")"
grep -Eq '^F [0-9a-f]{64} bin/jaratok$' "$(record "$prefix")" ||
  fail "the record does not name bin/jaratok relative to the prefix: $(cat "$(record "$prefix")")"
[ "$(grep -c ' bin/jaratok$' "$(record "$prefix")")" -eq 1 ] ||
  fail "the upgrade left the replaced content listed: $(cat "$(record "$prefix")")"
# Uninstall needs no build folder.
mk_nobuild() { make -s -C "$src" BUILD="$work/no such folder" "$@" >"$work/log" 2>&1; }
mk_nobuild PREFIX="$prefix" uninstall || fail "uninstall without a build folder failed: $(cat "$work/log")"
for removed in "$prefix/bin/jaratok" "$prefix/share/doc/jaratok/"; do
  grep -Fxq -- "-- Removed: $removed" "$work/log" || fail "uninstall did not name $removed: $(cat "$work/log")"
done
[ "$original" = "$(listing "$prefix")" ] || fail "the prefix was not left as it was: $(listing "$prefix")"
! mk_nobuild PREFIX="$prefix" uninstall || fail "a second uninstall succeeded"
logged "nothing installed" "a second uninstall did not say that nothing is installed"
# and, with nothing a stopped run left, touches nothing.
! grep -q "^-- " "$work/log" || fail "a second uninstall did more: $(cat "$work/log")"
[ "$original" = "$(listing "$prefix")" ] || fail "a second uninstall left $(listing "$prefix")"
# A staged tree copied into place is uninstalled there.
mkdir "$work/copied"
cp -R "$work/stage/usr/." "$work/copied/"
mk_nobuild PREFIX="$work/copied" uninstall || fail "the copied tree's uninstall failed: $(cat "$work/log")"
[ ! -e "$work/copied" ] || fail "the copied tree's uninstall left $(listing "$work/copied")"
mk_nobuild DESTDIR="$work/stage" PREFIX=/usr uninstall || fail "the DESTDIR uninstall failed: $(cat "$work/log")"
[ ! -e "$work/stage" ] || fail "the DESTDIR uninstall left $(find "$work/stage")"

# A build that fails fails make build, and make install installs nothing:
# here the link, which finds a folder where the program goes; and a
# configure, in a folder that another project's build has.
mv "$build/jaratok" "$work/jaratok.built"
mkdir "$build/jaratok"
touch -t 200001010000 "$build/jaratok"
refused build
refused PREFIX="$work/unbuilt" install
[ ! -e "$work/unbuilt" ] || fail "an install with a failed build wrote $(listing "$work/unbuilt")"
rmdir "$build/jaratok"
mv "$work/jaratok.built" "$build/jaratok"
mkdir -p "$work/another build"
echo "CMAKE_HOME_DIRECTORY:INTERNAL=$work/another project" >"$work/another build/CMakeCache.txt"
! make -s -C "$src" BUILD="$work/another build" build >"$work/log" 2>&1 ||
  fail "make build succeeded where it could not configure: $(cat "$work/log")"
rm -r "$work/another build"

# Another program's file where the install would write, or a dangling link
# of its own: nothing is written, each is named, and there is no record;
# also with OVERWRITE=no.
other="$work/other"
mkdir -p "$other/bin" "$other/share/doc/jaratok"
echo "another program" >"$other/bin/jaratok"
ln -s nowhere "$other/share/doc/jaratok/README.md"
before=$(listing "$other")
for overwrite in "" no; do
  refused PREFIX="$other" OVERWRITE=$overwrite install
  logged "$other/bin/jaratok exists, and no install wrote it" "the refused install did not name the file"
  logged "$other/share/doc/jaratok/README.md exists" "the refused install did not name the link"
  logged "OVERWRITE=yes" "the refused install did not say how to go on"
  [ "$before" = "$(listing "$other")" ] || fail "a refused install wrote: $(listing "$other")"
done
# make drops the blanks that start a value on its command line, not those
# of one from the environment.
for overwrite in " yes" "yes " YES; do
  if [ "$overwrite" != " yes" ]; then
    refused PREFIX="$other" OVERWRITE="$overwrite" install
    logged "it takes yes or no" "OVERWRITE=\"$overwrite\" was not refused for what it is"
  fi
  ! OVERWRITE=$overwrite mk PREFIX="$other" install || fail "OVERWRITE=\"$overwrite\" was taken"
  logged "it takes yes or no" "OVERWRITE=\"$overwrite\" from the environment was not refused for what it is"
  [ "$before" = "$(listing "$other")" ] || fail "OVERWRITE=\"$overwrite\" wrote: $(listing "$other")"
done
# Told to go on, it replaces them, which are then the install's to remove.
ok PREFIX="$other" OVERWRITE=yes install
[ "$(cat "$other/bin/jaratok")" != "another program" ] || fail "OVERWRITE=yes did not replace the file"
ok PREFIX="$other" uninstall
[ ! -e "$other/bin/jaratok" ] && [ -d "$other/bin" ] || fail "uninstall after OVERWRITE=yes left $(listing "$other")"
# The installer run on a folder that is no build says so, and that alone.
JARATOK_ACTION=install JARATOK_BUILD="$work/no such folder" JARATOK_PREFIX="$work/unbuilt" \
  cmake -P "$src/packaging/install.cmake" >"$work/log" 2>&1 3>"$work/status"
[ -s "$work/status" ] || fail "an install from no build folder reported no failure"
[ "$(cat "$work/log")" = "install: $work/no such folder is no build folder; run make build first" ] ||
  fail "an install from no build folder says: $(cat "$work/log")"
[ ! -e "$work/unbuilt" ] || fail "an install from no build folder wrote $(listing "$work/unbuilt")"
# An install whose build folder installs no file, only a folder, fails,
# writes nothing, and leaves no stage.
mkdir "$work/installs nothing"
# shellcheck disable=SC2016
echo 'file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/empty")' \
  >"$work/installs nothing/cmake_install.cmake"
JARATOK_ACTION=install JARATOK_BUILD="$work/installs nothing" JARATOK_PREFIX="$work/unbuilt" \
  cmake -P "$src/packaging/install.cmake" >"$work/log" 2>&1 3>"$work/status"
[ -s "$work/status" ] || fail "an install of no file reported no failure"
logged "put no file in" "an install of no file did not say so"
[ ! -e "$work/unbuilt" ] || fail "an install of no file wrote $(listing "$work/unbuilt")"
[ -z "$(ls -A "$work/installs nothing/install-stage" 2>/dev/null)" ] ||
  fail "an install of no file left its stage: $(ls -A "$work/installs nothing/install-stage")"
rm -r "$work/installs nothing"
# A failed install lists nothing it did not write.
: >"$work/file"
refused PREFIX="$work/file/prefix" install
[ ! -e "$work/file/prefix" ] || fail "a failed install wrote under a file"

# Each file, and the record, is replaced whole: a new file under the name,
# with nothing left under the temporary one.
ok PREFIX="$prefix" install
number() { ls -i "$1" | cut -d ' ' -f 1; }
bin_before=$(number "$prefix/bin/jaratok")
record_before=$(number "$(record "$prefix")")
ok PREFIX="$prefix" install
[ "$(number "$prefix/bin/jaratok")" != "$bin_before" ] || fail "the reinstall wrote into the installed file"
[ "$(number "$(record "$prefix")")" != "$record_before" ] || fail "the record was written in place"
[ -z "$(find "$prefix" -name '*.jaratok-new' -o -name '*.new')" ] || fail "temporary files were left"

# A link is never the install's, even to the user's own copy of the bytes
# installed there: uninstall keeps it, and the copy.
cp "$prefix/bin/jaratok" "$work/my jaratok"
rm "$prefix/bin/jaratok"
ln -s "$work/my jaratok" "$prefix/bin/jaratok"
refused PREFIX="$prefix" uninstall
logged "kept $prefix/bin/jaratok" "the link was not named"
[ -L "$prefix/bin/jaratok" ] && cmp -s "$work/my jaratok" "$build/jaratok" ||
  fail "uninstall removed a link to the user's copy, or the copy"
rm "$prefix/bin/jaratok" "$work/my jaratok"
ok PREFIX="$prefix" uninstall
[ "$original" = "$(listing "$prefix")" ] || fail "the uninstall after the link left $(listing "$prefix")"
# An upgrade that installs another content: the content it replaced is no
# longer the install's, so the old program the user puts back is theirs.
ok PREFIX="$prefix" install
cp "$prefix/bin/jaratok" "$work/old jaratok"
cp -p "$build/jaratok" "$work/jaratok.built"
printf 'x' >>"$build/jaratok"
(installer "$prefix") >"$work/log" 2>&1 || fail "the upgrade failed: $(cat "$work/log")"
cmp -s "$build/jaratok" "$prefix/bin/jaratok" || fail "the upgrade did not install the new program"
cp -p "$work/jaratok.built" "$build/jaratok"
cp "$work/old jaratok" "$prefix/bin/jaratok"
refused PREFIX="$prefix" uninstall
logged "kept $prefix/bin/jaratok" "the old program the user put back was not named"
cmp -s "$work/old jaratok" "$prefix/bin/jaratok" || fail "uninstall removed the old program the user put back"
rm "$prefix/bin/jaratok" "$work/old jaratok" "$work/jaratok.built"
ok PREFIX="$prefix" uninstall
[ "$original" = "$(listing "$prefix")" ] || fail "the uninstall after the upgrade left $(listing "$prefix")"
ok PREFIX="$prefix" install

# A file changed since the install is no longer the install's: the next
# install names it as changed and stops, and uninstall keeps it, as it does
# a file that cannot be removed: each is named, the uninstall fails, and
# both stay listed.
readme=$prefix/share/doc/jaratok/README.md
echo changed >>"$readme"
refused PREFIX="$prefix" install
logged "$readme has changed since an install wrote it" "the edited file was not named as changed"
grep -q changed "$readme" || fail "an install wrote over a changed file"
refused PREFIX="$prefix" uninstall
logged "kept $readme" "the changed file was not named"
grep -Fq "share/doc/jaratok/README.md" "$(record "$prefix")" || fail "the changed file is no longer listed"
[ -f "$readme" ] || fail "the changed file was removed"
rm "$readme"
ok PREFIX="$prefix" uninstall
[ "$original" = "$(listing "$prefix")" ] || fail "the retried uninstall left $(listing "$prefix")"
ok PREFIX="$prefix" install
# Root removes any file: the uninstall that cannot runs as nobody, from a
# copy of what it needs in a folder nobody can reach.
as_other=
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null && as_other="setpriv --reuid=65534 --regid=65534 --clear-groups --"
  mkdir "$root/src"
  cp -R "$src/Makefile" "$src/packaging" "$src/cmake" "$root/src/"
  uninstaller=$root/src
  chmod -R a+rwX "$prefix/share/jaratok"
  chmod a+rx "$root/src"
else
  uninstaller=$src
fi
# So is what a stopped install left under its working name there.
echo "a stopped install's" >"$prefix/bin/jaratok.jaratok-new"
chmod a-w "$prefix/bin"
if [ "$(id -u)" -ne 0 ] || [ -n "$as_other" ]; then
  if $as_other make -s -C "$uninstaller" PREFIX="$prefix" uninstall >"$work/log" 2>&1; then
    fail "an uninstall that could not remove a file succeeded"
  fi
  logged "kept $prefix/bin/jaratok: it cannot be removed" "the file not removed was not named"
  logged "kept $prefix/bin/jaratok.jaratok-new: it cannot be removed" \
    "the working file not removed was not named"
  grep -Fq " bin/jaratok" "$(record "$prefix")" || fail "the file not removed is no longer listed"
else
  echo "skipped: no setpriv to run an uninstall as another user"
fi
chmod u+w "$prefix/bin"
# A record's working file it cannot remove stops it before it does
# anything.
if [ "$(id -u)" -ne 0 ] || [ -n "$as_other" ]; then
  echo "a stopped run's" >"$(record "$prefix").new"
  chmod a-w "$prefix/share/jaratok"
  if $as_other make -s -C "$uninstaller" PREFIX="$prefix" uninstall >"$work/log" 2>&1; then
    fail "an uninstall that could not remove the record's working file succeeded"
  fi
  logged "$(record "$prefix").new is a file that cannot be removed, where the record is written first; nothing done" \
    "the record's working file not removed was not named"
  [ -f "$prefix/bin/jaratok" ] || fail "an uninstall that stopped at the record's working file removed files"
  chmod u+w "$prefix/share/jaratok"
fi
ok PREFIX="$prefix" uninstall
[ "$original" = "$(listing "$prefix")" ] || fail "the retried uninstall left $(listing "$prefix")"

# A folder the install made that another program has since written to is
# kept and named, and that is no failure.
ok PREFIX="$work/home/.local" install
echo "another program's" >"$work/home/.local/share/other"
ok PREFIX="$work/home/.local" uninstall
logged "kept $work/home/.local/share/: other files are in it" "the kept folder was not named"
[ "$(ls -A "$work/home/.local/share")" = other ] || fail "uninstall left $(listing "$work/home/.local")"
rm -r "$work/home"

# Killed at any point: each path the record names holds a listed content or
# nothing. A file the user then puts where nothing is, neither a later
# uninstall nor install takes for its own; once it is gone, install and
# uninstall leave the prefix as it was.
for delay in 0.05 0.1 0.15 0.2 0.3 0.4 0.6; do
  installer "$prefix" >/dev/null 2>&1 &
  pid=$!
  sleep $delay
  kill -KILL $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  placed=
  for path in bin/jaratok share/doc/jaratok/README.md share/doc/jaratok/copyright \
    share/doc/jaratok/changelog.gz share/man/man1/jaratok.1.gz share/man/hu/man1/jaratok.1.gz; do
    if [ -d "$(dirname "$prefix/$path")" ] && [ ! -e "$prefix/$path" ]; then
      echo "the user's" >"$prefix/$path"
      placed="$placed $path"
    fi
  done
  if [ -n "$placed" ]; then
    if [ -f "$(record "$prefix")" ]; then
      mk PREFIX="$prefix" uninstall || true
    fi
    refused PREFIX="$prefix" install
    for path in $placed; do
      [ "$(cat "$prefix/$path")" = "the user's" ] || fail "after a kill at $delay s, $path was taken"
      rm "$prefix/$path"
    done
  fi
  ok PREFIX="$prefix" install
  ok PREFIX="$prefix" uninstall
  [ "$original" = "$(listing "$prefix")" ] || fail "after a kill at $delay s, uninstall left $(listing "$prefix")"
done

# A full disk: the install stops, and the record is as it was. Where a
# tmpfs can be mounted, in a mount namespace of its own.
if command -v unshare >/dev/null && unshare -m true 2>/dev/null; then
  mkdir "$work/full"
  # shellcheck disable=SC2016
  unshare -m sh -c '
    set -eu
    mount -t tmpfs -o size=8m tmpfs "$1/full"
    make -s -C "$2" BUILD="$3" PREFIX="$1/full/p1" install >/dev/null 2>&1
    cp "$1/full/p1/share/jaratok/installed.txt" "$1/p1.record"
    dd if=/dev/zero of="$1/full/filler" bs=4k 2>/dev/null || true
    if make -s -C "$2" BUILD="$3" PREFIX="$1/full/p1" install >"$1/log1" 2>&1; then exit 11; fi
    cmp -s "$1/p1.record" "$1/full/p1/share/jaratok/installed.txt" || exit 12
    if make -s -C "$2" BUILD="$3" PREFIX="$1/full/p2" install >"$1/log2" 2>&1; then exit 13; fi
    rm "$1/full/filler"
    # Of p2 at most the lock, taken before the disk was found full.
    [ -z "$(find "$1/full/p2" -type f ! -name "installed.lock" ! -name "installed.token" 2>/dev/null)" ] || exit 14
    make -s -C "$2" PREFIX="$1/full/p1" uninstall >/dev/null 2>&1 || exit 15
    [ ! -e "$1/full/p1" ] || exit 16
  ' sh "$work" "$src" "$build" || fail "a full disk: step $? failed: $(cat "$work/log1" "$work/log2" 2>/dev/null)"
else
  echo "skipped: no mount namespace to fill a file system in"
fi
# A file system that takes a part of the record's write, then is full: a
# library put before the C library's cuts every write to a file named
# installed.txt.new after CUT bytes. The install stops, the record is as
# it was, and no temporary file is left, wherever the cut falls. The
# library's path is in LD_PRELOAD, where a blank would split it.
cc=$(command -v cc || command -v gcc || true)
case $root in *[[:space:]]*) cc= ;; esac
if [ -n "$cc" ] && [ "$(uname -s)" = Linux ]; then
  cat >"$work/cut.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

static long taken;

/* Whether fd is open on a file named installed.txt.new while CUT is set. */
static int cut_here(int fd) {
  char link[64], path[4096];
  if (getenv("CUT") == NULL) return 0;
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 18) return 0;
  path[n] = 0;
  return strcmp(path + n - 18, "/installed.txt.new") == 0;
}

ssize_t write(int fd, const void* buf, size_t count) {
  static ssize_t (*real)(int, const void*, size_t);
  if (real == NULL) real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  if (!cut_here(fd)) return real(fd, buf, count);
  long left = atol(getenv("CUT")) - taken;
  if (left <= 0) {
    errno = ENOSPC;
    return -1;
  }
  ssize_t r = real(fd, buf, count < (size_t)left ? count : (size_t)left);
  if (r > 0) taken += r;
  return r;
}

ssize_t writev(int fd, const struct iovec* iov, int iovcnt) {
  static ssize_t (*real)(int, const struct iovec*, int);
  if (real == NULL) real = (ssize_t(*)(int, const struct iovec*, int))dlsym(RTLD_NEXT, "writev");
  if (!cut_here(fd)) return real(fd, iov, iovcnt);
  ssize_t done = 0;
  for (int i = 0; i < iovcnt; ++i) {
    ssize_t r = write(fd, iov[i].iov_base, iov[i].iov_len);
    if (r < 0) return done > 0 ? done : -1;
    done += r;
    if ((size_t)r != iov[i].iov_len) break;
  }
  return done;
}
EOF
  "$cc" -shared -fPIC -o "$root/cut.so" "$work/cut.c" -ldl || fail "the library that cuts writes did not build"
  ok PREFIX="$prefix" install
  cp "$(record "$prefix")" "$work/record.before"
  size=$(wc -c <"$work/record.before")
  for cut in 0 1 64 $((size / 2)) $((size - 1)); do
    ! env LD_PRELOAD="$root/cut.so" CUT=$cut make -s -C "$src" BUILD="$build" PREFIX="$prefix" install \
      >"$work/log" 2>&1 || fail "an install whose record was cut after $cut bytes succeeded: $(cat "$work/log")"
    logged "could not be written" "an install whose record was cut after $cut bytes did not say so"
    cmp -s "$work/record.before" "$(record "$prefix")" ||
      fail "an install whose record was cut after $cut bytes changed it: $(cat "$(record "$prefix")")"
    [ -z "$(find "$prefix" -name '*.new' -o -name '*.jaratok-new')" ] ||
      fail "an install whose record was cut after $cut bytes left $(find "$prefix" -name '*new')"
  done
  ok PREFIX="$prefix" uninstall
  [ "$original" = "$(listing "$prefix")" ] || fail "after records cut short, uninstall left $(listing "$prefix")"
  rm "$work/record.before" "$work/cut.c" "$root/cut.so"
else
  echo "skipped: no C compiler to build a library that cuts writes short, not Linux, or a blank in $root"
fi

# A lock whose holder was killed is no lock; installs at once into one
# prefix, from one build folder and from another, all succeed, and one
# uninstall removes all they wrote. The other build folder is a copy,
# installed from by the installer itself: its build system is the first
# one's.
cp -R "$build" "$work/build2"
installer "$prefix" >/dev/null 2>&1 &
pid=$!
sleep 0.1
kill -KILL $pid 2>/dev/null || true
wait $pid 2>/dev/null || true
for round in 1 2 3; do
  pids=
  for i in 1 2; do
    make -s -C "$src" BUILD="$build" PREFIX="$prefix" install >"$work/log.$round.$i" 2>&1 &
    pids="$pids $!"
    installer "$prefix" "$work/build2" >"$work/log.$round.2$i" 2>&1 &
    pids="$pids $!"
  done
  for pid in $pids; do
    wait "$pid" || fail "round $round: one of four installs at once failed: $(cat "$work"/log."$round".*)"
  done
  ok PREFIX="$prefix" uninstall
  [ "$original" = "$(listing "$prefix")" ] || fail "round $round: uninstall left $(listing "$prefix")"
done
# Installs from one build folder that wait for the lock each keep their own
# copy of what they install: while another process holds the lock, two are
# started, and both must have staged their files before it lets go.
ok PREFIX="$prefix" install
# What the killed installs above staged, their own cmake --install may have
# finished after them.
rm -rf "$build/install-stage"
: >"$work/held"
# Takes the prefix's lock, as a run of the installer does, writing TOKEN
# where it is set; says so in HELD.taken and holds the lock while HELD is
# there. With FORGET set it then removes the lock's files, as an uninstall
# that leaves nothing does, says so in HELD.forgotten, and ends once
# HELD.stay is gone.
cat >"$work/hold.cmake" <<'EOF'
set(wait [[while [ -e "$1" ]; do sleep 0.05; done]])
file(LOCK "$ENV{LOCKFILE}" GUARD PROCESS)
if(DEFINED ENV{TOKEN})
  file(WRITE "$ENV{TOKENFILE}" "$ENV{TOKEN}\n")
endif()
file(WRITE "$ENV{HELD}.taken" "")
execute_process(COMMAND sh -c "${wait}" sh "$ENV{HELD}")
if(DEFINED ENV{FORGET})
  file(REMOVE "$ENV{LOCKFILE}" "$ENV{TOKENFILE}")
  file(WRITE "$ENV{HELD}.forgotten" "")
  execute_process(COMMAND sh -c "${wait}" sh "$ENV{HELD}.stay")
endif()
EOF
lockfile=$prefix/share/jaratok/installed.lock
tokenfile=$prefix/share/jaratok/installed.token
export LOCKFILE="$lockfile" TOKENFILE="$tokenfile"
HELD=$work/held cmake -P "$work/hold.cmake" &
holder=$!
while [ ! -e "$work/held.taken" ]; do sleep 0.05; done
make -s -C "$src" BUILD="$build" PREFIX="$prefix" install >"$work/log.w1" 2>&1 &
w1=$!
make -s -C "$src" BUILD="$build" PREFIX="$prefix" install >"$work/log.w2" 2>&1 &
w2=$!
tries=0
while [ "$(ls "$build/install-stage" 2>/dev/null | wc -l)" -lt 2 ] && [ $tries -lt 600 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
staged=$(ls "$build/install-stage" 2>/dev/null | wc -l)
rm "$work/held" "$work/held.taken"
wait $holder
wait $w1 || fail "the first install that waited failed: $(cat "$work/log.w1")"
wait $w2 || fail "the second install that waited failed: $(cat "$work/log.w2")"
[ "$staged" -eq 2 ] || fail "two installs waiting for the lock share $staged stage"
ok PREFIX="$prefix" uninstall
[ "$original" = "$(listing "$prefix")" ] || fail "after installs that waited, uninstall left $(listing "$prefix")"
# A run that waited on a lock file its holder then removed, while a new run
# made the file again and holds it, waits on for the new one. How long the
# wait is given before looking matters only where it would not wait.
ok PREFIX="$prefix" install
rm -rf "$build/install-stage"
: >"$work/h1"
: >"$work/h1.stay"
HELD=$work/h1 FORGET=1 cmake -P "$work/hold.cmake" &
h1=$!
while [ ! -e "$work/h1.taken" ]; do sleep 0.05; done
make -s -C "$src" BUILD="$build" PREFIX="$prefix" install >"$work/log.w" 2>&1 &
w=$!
while [ -z "$(ls "$build/install-stage" 2>/dev/null)" ]; do sleep 0.05; done
sleep 0.5
rm "$work/h1"
while [ ! -e "$work/h1.forgotten" ]; do sleep 0.05; done
: >"$work/h2"
HELD=$work/h2 TOKEN=another cmake -P "$work/hold.cmake" &
h2=$!
while [ ! -e "$work/h2.taken" ]; do sleep 0.05; done
rm "$work/h1.stay"
wait $h1
sleep 1
! grep -q "Installing:" "$work/log.w" || waited=no
rm "$work/h2"
wait $h2
# Once the new holder lets go, it takes the lock: a run that never does
# would hang here, so it is given two minutes.
tries=0
while ! grep -q "Installing:" "$work/log.w" && [ $tries -lt 2400 ]; do
  sleep 0.05
  tries=$((tries + 1))
done
grep -q "Installing:" "$work/log.w" || {
  kill $w
  fail "the install that waited on a removed lock file never took the lock"
}
wait $w || fail "the install that waited on a removed lock file failed: $(cat "$work/log.w")"
[ "${waited:-yes}" = yes ] || fail "a run that waited on a removed lock file went on while another held the new one"
rm -f "$work"/h1.* "$work"/h2.*
unset LOCKFILE TOKENFILE
ok PREFIX="$prefix" uninstall
[ "$original" = "$(listing "$prefix")" ] || fail "after an install that waited on a removed lock, uninstall left $(listing "$prefix")"
# Into two prefixes at once.
make -s -C "$src" BUILD="$build" PREFIX="$work/pA" install >"$work/logA" 2>&1 &
a=$!
make -s -C "$src" BUILD="$build" PREFIX="$work/pB" install >"$work/logB" 2>&1 &
b=$!
wait $a || fail "one of two installs at once failed: $(cat "$work/logA")"
wait $b || fail "one of two installs at once failed: $(cat "$work/logB")"
ok PREFIX="$work/pA" uninstall
ok PREFIX="$work/pB" uninstall
[ ! -e "$work/pA" ] && [ ! -e "$work/pB" ] || fail "uninstall left $(ls -R "$work/pA" "$work/pB")"

# Paths are data: each installs where it says, to the byte; the shell runs
# nothing in them.
for name in 'q"x"y' '$HOME`touch injected`' "it's&b" "trail " "-dash"; do
  ok PREFIX="$work/$name" install
  test -x "$work/$name/bin/jaratok" || fail "PREFIX=$work/$name installed elsewhere: $(ls "$work")"
  ok PREFIX="$work/$name" uninstall
  [ ! -e "$work/$name" ] || fail "PREFIX=$work/$name: uninstall left $(listing "$work/$name")"
done
[ ! -e "$src/injected" ] && [ ! -e "$work/injected" ] || fail "a command in PREFIX ran"
# A newline, a backslash or a semicolon is refused before anything is
# written, also to a folder whose name is where the path's first line ends.
echo "a user's file" >"$work/nl"
for bad in "$work/nl
x" "$work/back\\slash" "$work/semi;colon"; do
  refused PREFIX="$bad" install
  logged "PREFIX holds a" "the refusal gave no reason"
  refused DESTDIR="$bad" install
  logged "DESTDIR holds a" "the refusal gave no reason"
  refused PREFIX="$bad" uninstall
  logged "PREFIX holds a" "the refusal gave no reason"
done
[ "$(cat "$work/nl")" = "a user's file" ] || fail "a refused install wrote over $work/nl"
# uninstall uses no build folder, so it refuses none.
ok PREFIX="$prefix" install
for bad in "$work/semi;colon" "$work/back\\slash"; do
  make -s -C "$src" BUILD="$bad" PREFIX="$prefix" uninstall >"$work/log" 2>&1 ||
    fail "uninstall refused BUILD=$bad, which it does not use: $(cat "$work/log")"
  ok PREFIX="$prefix" install
done
ok PREFIX="$prefix" uninstall
[ -z "$(ls -d "$work"/back* "$work"/semi* 2>/dev/null)" ] || fail "a refused install wrote $(ls "$work")"
# No make below ours sees a value: the make that cmake --build runs would
# expand $(shell ...) in it. From the command line and from the environment.
inj=$work/INJ
ok build "PREFIX=\$(shell echo pwned >>'$inj')" "DESTDIR=\$(shell echo pwned >>'$inj')" \
  "OVERWRITE=\$(shell echo pwned >>'$inj')"
[ ! -e "$inj" ] || fail "a make below ran a command from the command line's values $(wc -l <"$inj") times"
PREFIX="\$(shell echo pwned >>'$inj')" DESTDIR="\$(shell echo pwned >>'$inj')" ok build
[ ! -e "$inj" ] || fail "a make below ran a command from the environment's values $(wc -l <"$inj") times"
# CDPATH, which makes cd print the folder it finds, changes nothing.
CDPATH=.:/tmp mk run || fail "make run with CDPATH failed: $(cat "$work/log")"
logged "alacsony kihasznaltsag" "make run with CDPATH did not count"
(CDPATH=.:/tmp && export CDPATH && ok PREFIX="$prefix" install && ok PREFIX="$prefix" uninstall)
# Also where CDPATH finds another folder named as BUILD, in sources whose
# build folder is the one built above: a copy of the Makefile, whose cmake
# folder is the sources'.
mkdir -p "$work/cd" "$work/elsewhere/build"
cp -R "$src/Makefile" "$src/examples" "$work/cd/"
ln -s "$src/cmake" "$work/cd/cmake"
ln -s "$build" "$work/cd/build"
CDPATH="$work/elsewhere" make -s -C "$work/cd" run >"$work/log" 2>&1 ||
  fail "make run with CDPATH naming another build failed: $(cat "$work/log")"
logged "alacsony kihasznaltsag" "make run with CDPATH naming another build did not count"
rm -r "$work/cd" "$work/elsewhere"
[ "$original" = "$(listing "$prefix")" ] || fail "with CDPATH, uninstall left $(listing "$prefix")"

# A build folder CMake would write over is refused before anything is
# written: a folder of the user's that holds files and is no build folder,
# a file, and a name holding a character CMake reads as a list separator or
# a pattern, which could turn a file of the user's into a folder.
home=$work/home
mkdir -p "$home/docs"
echo "a letter" >"$home/docs/letter.txt"
echo "all:" >"$home/Makefile"
# What is in the work folder, but for the log the runs write.
work_listing() { listing "$work" | grep -v ' \./log$'; }
before=$(work_listing)
for target in build run install; do
  ! make -s -C "$src" BUILD="$home" PREFIX="$work/nowhere" $target >"$work/log" 2>&1 ||
    fail "make $target in a folder of the user's succeeded: $(cat "$work/log")"
  logged "$home holds files and is no build folder" "make $target did not say why it refused the user's folder"
  ! make -s -C "$src" BUILD="$work/nl" $target >"$work/log" 2>&1 || fail "make $target BUILD=<a file> succeeded"
  logged "$work/nl is a file, not a folder" "make $target did not say why it refused a file"
  for bad in "$work/nl;2" "$work/b[x]" "$work/bb?" "$work/star*"; do
    ! make -s -C "$src" BUILD="$bad" PREFIX="$work/nowhere" $target >"$work/log" 2>&1 ||
      fail "make $target BUILD=$bad succeeded: $(cat "$work/log")"
    logged "BUILD is \"$bad\", which holds" "make $target BUILD=$bad did not say why it refused it"
  done
  [ "$before" = "$(work_listing)" ] || fail "a refused make $target wrote: $(work_listing)"
done
rm -r "$home"
# Another project's build folder: CMake would build that project there.
mkdir -p "$work/other/sources" "$work/other/build"
echo "CMAKE_HOME_DIRECTORY:INTERNAL=$work/other/sources" >"$work/other/build/CMakeCache.txt"
before=$(work_listing)
! make -s -C "$src" BUILD="$work/other/build" build >"$work/log" 2>&1 ||
  fail "make build in another project's build folder succeeded: $(cat "$work/log")"
logged "$work/other/build is a build folder of $work/other/sources, not of" \
  "make build did not say why it refused another project's build folder"
[ "$before" = "$(work_listing)" ] || fail "make build in another project's build folder wrote: $(work_listing)"
rm -r "$work/other"
# An empty folder the user made is built in, and stays theirs: no mark.
# The cheapest target shows it: configured, not compiled.
mkdir "$work/empty"
JARATOK_BUILD=$work/empty JARATOK_JOBS=2 JARATOK_TARGET=help cmake -P "$src/cmake/build.cmake" \
  >"$work/log" 2>&1 3>"$work/status" || true
[ ! -s "$work/status" ] && [ -f "$work/empty/CMakeCache.txt" ] ||
  fail "a build in an empty folder of the user's failed: $(cat "$work/log")"
[ ! -e "$work/empty/.made-by-make" ] || fail "a build marked an empty folder of the user's as make's"
rm -r "$work/empty" "$work/status"
# A build folder the user configured through a link to these sources is
# theirs: built in.
ln -s "$src" "$work/linked sources"
cmake -S "$work/linked sources" -B "$work/linked" -DBUILD_TESTING=OFF >"$work/log" 2>&1 ||
  fail "cmake could not configure through a link to the sources: $(cat "$work/log")"
make -s -C "$src" BUILD="$work/linked" build >"$work/log" 2>&1 ||
  fail "make build in a folder configured through a link to the sources failed: $(cat "$work/log")"
rm -r "$work/linked" "$work/linked sources"

# Three installs at once on a fresh build folder build it once, and all
# succeed. Its name holds $(shell ...), which a make below ours would run
# there. The user then keeps files there: make clean removes what the build
# wrote, and nothing of the user's.
# shellcheck disable=SC2016
home=$work/'home$(shell touch INJ)'
pids=
for i in 1 2 3; do
  make -s -C "$src" BUILD="$home" PREFIX="$work/f$i" install >"$work/log.f$i" 2>&1 &
  pids="$pids $!"
done
for pid in $pids; do
  wait "$pid" || fail "one of three installs at once on a fresh build folder failed: $(cat "$work"/log.f*)"
done
for i in 1 2 3; do
  test -x "$work/f$i/bin/jaratok" || fail "install $i wrote nothing"
done
test -x "$home/jaratok" || fail "the build wrote no program into the fresh folder"
[ -z "$(find "$home" -name INJ)" ] || fail "a make below ran a command from BUILD: $(find "$home" -name INJ)"
rm "$home/.made-by-make"
mkdir -p "$home/Documents"
echo "a letter" >"$home/Documents/letter.txt"
echo "notes" >"$home/notes.txt"
# Configured again by the user, it is built as they configured it.
(cd "$home" && cmake -DCMAKE_BUILD_TYPE=release . >/dev/null) || fail "cmake could not configure the home folder"
make -s -C "$src" BUILD="$home" build >"$work/log" 2>&1 || fail "make build in the home folder failed: $(cat "$work/log")"
grep -qx "CMAKE_BUILD_TYPE:STRING=release" "$home/CMakeCache.txt" ||
  fail "make build configured the user's build folder again: $(grep CMAKE_BUILD_TYPE: "$home/CMakeCache.txt")"
make -s -C "$src" BUILD="$home" clean >"$work/log" 2>&1 || fail "make clean in the home folder failed: $(cat "$work/log")"
[ "$(cat "$home/Documents/letter.txt")" = "a letter" ] && [ "$(cat "$home/notes.txt")" = notes ] ||
  fail "make clean removed the user's files: $(ls -R "$home")"
[ ! -e "$home/jaratok" ] && [ ! -e "$home/CMakeCache.txt" ] && [ ! -e "$home/CMakeFiles" ] ||
  fail "make clean left what the build wrote: $(ls -A "$home")"
# The race of the three installs above, made certain: a make stopped as it
# opens a new empty folder to list it, before it reads a name, while
# another make writes its mark there and starts to configure; then it goes
# on. What it finds is another
# make's, not the user's: it builds.
if command -v strace >/dev/null && command -v pkill >/dev/null && strace -o /dev/null true 2>/dev/null; then
  race=$work/race
  mkdir "$race"
  JARATOK_BUILD=$race JARATOK_JOBS=2 JARATOK_TARGET=jaratok strace -o "$work/trace" \
    -P "$race/" -e trace=openat -e inject=openat:signal=STOP:when=1 \
    cmake -P "$src/cmake/build.cmake" >"$work/log" 2>&1 3>"$work/status" &
  tracer=$!
  # strace says so once the make has stopped.
  until grep -q "stopped by SIGSTOP" "$work/trace" 2>/dev/null; do
    kill -0 "$tracer" 2>/dev/null || fail "the make to stop ended first: $(cat "$work/log")"
    sleep 0.01
  done
  : >"$race/.made-by-make"
  mkdir "$race/CMakeFiles"
  pkill -CONT -P "$tracer"
  wait "$tracer" || fail "the stopped make failed: $(cat "$work/log")"
  [ ! -s "$work/status" ] && [ -x "$race/jaratok" ] ||
    fail "a make that found another make's mark took its folder for the user's: $(cat "$work/log")"
  rm -r "$race" "$work/trace"
else
  echo "skipped: no strace and pkill to stop a make as it lists its folder"
fi
# The installs are in their prefixes: cleaning forgot none of them.
for i in 1 2 3; do
  ok PREFIX="$work/f$i" uninstall
  [ ! -e "$work/f$i" ] || fail "uninstall left $(listing "$work/f$i")"
done

# The checkout's own build folders go only where make made them; in a
# copy of the Makefile, so that the real ones stay.
mkdir -p "$work/sources/build-test" "$work/sources/build" "$work/sources/build-cross-i386"
cp "$src/Makefile" "$work/sources/"
echo "mine" >"$work/sources/build/keep"
# The mark is a file make writes; a folder of its name is the user's.
mkdir -p "$work/sources/build-lint/.made-by-make"
: >"$work/sources/build-test/.made-by-make"
: >"$work/sources/build-cross-i386/.made-by-make"
# What it keeps it names on standard error.
make -s -C "$work/sources" clean >"$work/out" 2>"$work/log" || fail "make clean failed: $(cat "$work/log")"
[ "$(cat "$work/sources/build/keep")" = mine ] || fail "make clean removed a folder make did not make"
logged "not removed: build was not made by make" "make clean did not say why it kept build"
[ -d "$work/sources/build-lint/.made-by-make" ] || fail "make clean took a folder named as its mark for the mark"
[ ! -e "$work/sources/build-test" ] && [ ! -e "$work/sources/build-cross-i386" ] ||
  fail "make clean left the folders make made: $(ls "$work/sources")"
# A file system mounted in a build folder make made, here a bind mount of
# a folder of the user's on the same file system, which rm's and find's
# checks of the device do not see: make clean removes nothing there, says
# why, keeps the mark, and once it is unmounted removes the folder.
if command -v unshare >/dev/null && unshare -m true 2>/dev/null; then
  mkdir -p "$work/sources/build-test/mnt" "$work/mounted"
  : >"$work/sources/build-test/.made-by-make"
  echo "the user's" >"$work/mounted/keep"
  # shellcheck disable=SC2016
  ! unshare -m sh -c 'mount --bind "$1" "$2/build-test/mnt" && make -s -C "$2" clean' sh "$work/mounted" "$work/sources" \
    >"$work/out" 2>"$work/log" || fail "make clean with a file system mounted in a build folder succeeded"
  logged "not removed: a file system is mounted in build-test" "make clean did not say why it kept build-test"
  [ "$(cat "$work/mounted/keep")" = "the user's" ] || fail "make clean removed files through a mount point"
  [ -f "$work/sources/build-test/.made-by-make" ] || fail "make clean took the mark of a folder it did not remove"
  make -s -C "$work/sources" clean >"$work/log" 2>&1 || fail "make clean after the unmount failed: $(cat "$work/log")"
  [ ! -e "$work/sources/build-test" ] || fail "make clean after the unmount left build-test"
else
  echo "skipped: no mount namespace to mount a folder in a build folder"
fi
# BUILD from the environment is not the one to clean.
mkdir "$work/victim"
touch "$work/victim/keep" "$work/victim/CMakeCache.txt"
BUILD="$work/victim" make -s -C "$work/sources" clean >"$work/log" 2>&1 ||
  fail "make clean took BUILD from the environment: $(cat "$work/log")"
[ -e "$work/victim/CMakeCache.txt" ] || fail "make clean cleaned the folder BUILD names in the environment"
# Neither a folder that is no build folder, another project's, nor the
# sources are cleaned.
! make -s -C "$work/sources" BUILD="$work/victim" clean >"$work/log" 2>&1 ||
  fail "make clean did not fail on a folder that is no build folder"
mkdir -p "$work/other project/b"
echo "CMAKE_HOME_DIRECTORY:INTERNAL=$work/other project" >"$work/other project/b/CMakeCache.txt"
! make -s -C "$work/sources" BUILD="$work/other project/b" clean >"$work/log" 2>&1 ||
  fail "make clean did not fail on another project's build folder"
[ -e "$work/other project/b/CMakeCache.txt" ] || fail "make clean cleaned another project's build folder"
echo "CMAKE_HOME_DIRECTORY:INTERNAL=$work/sources" >"$work/sources/CMakeCache.txt"
! make -s -C "$work/sources" BUILD=. clean >"$work/log" 2>&1 || fail "make clean BUILD=. did not fail"
[ -e "$work/sources/Makefile" ] && [ -e "$work/sources/CMakeCache.txt" ] || fail "make clean BUILD=. cleaned the sources"
make -s -C "$work/sources" 'BUILD=x" ] || touch injected; [ -d "x' clean >"$work/log" 2>&1 || true
[ ! -e "$work/sources/injected" ] || fail "a command in BUILD ran"
# A build folder whose name starts with a dash is a folder, not an option;
# an empty one is refused, not the sources.
cp -R "$src/cmake" "$work/sources/"
! make -s -C "$work/sources" BUILD= build >"$work/log" 2>&1 || fail "make BUILD= build succeeded: $(cat "$work/log")"
logged "BUILD is empty" "make BUILD= build did not say why it refused"
[ ! -e "$work/sources/.build.lock" ] && [ ! -e "$work/sources/CMakeFiles" ] || fail "make BUILD= build wrote into the sources"
make -s -C "$work/sources" BUILD=-x build >"$work/log" 2>&1 || true
[ -d "$work/sources/-x" ] || fail "make BUILD=-x build made no folder -x: $(cat "$work/log")"
! grep -q "invalid option" "$work/log" || fail "BUILD=-x was taken for an option: $(cat "$work/log")"

[ -z "$(ls -A "$TMPDIR")" ] || fail "left in the temporary folder: $(ls -A "$TMPDIR")"
echo "install_test: all passed"
