#!/bin/sh
# install_test.sh SOURCE WORK
# make install and make uninstall, in folders whose paths hold a space:
# - installed twice to a prefix where a folder and a file of someone else's
#   already are, and once under DESTDIR; make package, which rewrites CMake's
#   install_manifest.txt with the package's own paths; one make uninstall
#   leaves the prefix as it was, removes the DESTDIR tree, and leaves the
#   package's staged files alone;
# - an install over a file that no install wrote stops before it writes
#   anything, and leaves no list behind; OVERWRITE=yes replaces the file,
#   which uninstall then removes; an install that fails on the way leaves
#   no list file behind;
# - uninstall keeps a file changed since the install, and one it cannot
#   remove, names each, fails, and keeps them listed for the next try;
# - a prefix reached through a symbolic link is uninstalled where the
#   install wrote, though the link now points elsewhere;
# - make clean removes no folder but a build folder of these sources, and
#   takes BUILD from the command line only.
# Exits 77 (skipped) where make package cannot run.
set -eu
src=$1
work=$2/"with space"
rm -rf "$2"
mkdir -p "$work"
command -v dpkg-shlibdeps >/dev/null && command -v file >/dev/null || {
  echo "make package needs dpkg-shlibdeps and file"
  exit 77
}
# This runs make afresh, not as part of the make that may run the tests.
unset MAKEFLAGS MAKELEVEL MFLAGS
build=$work/build
list=$build/installed.txt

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
  ! mk "$@" || fail "make $* succeeded"
}
listing() { (cd "$1" && find . -exec ls -ld {} + | awk '{ $6 = $7 = $8 = ""; print }' | LC_ALL=C sort); }

prefix="$work/pre fix"
mkdir -p "$prefix/share/doc"
echo other >"$prefix/share/doc/other.txt"
original=$(listing "$prefix")

# Installed twice, as an upgrade does, then under DESTDIR: the first
# installs stay listed.
ok PREFIX="$prefix" install
ok PREFIX="$prefix" install
ok DESTDIR="$work/stage" PREFIX=/usr install
ok PREFIX="$prefix" package
test -x "$prefix/bin/jaratok"
test -x "$work/stage/usr/bin/jaratok"
grep -q '^/usr/bin/jaratok$' "$build/install_manifest.txt" ||
  fail "make package did not rewrite install_manifest.txt; the test shows nothing"
staged=$(cd "$build/_CPack_Packages" && find . -type f | LC_ALL=C sort)
ok uninstall
[ "$original" = "$(listing "$prefix")" ] || fail "the prefix was not left as it was: $(listing "$prefix")"
[ ! -e "$work/stage" ] || fail "the DESTDIR install was not removed: $(find "$work/stage")"
[ "$staged" = "$(cd "$build/_CPack_Packages" && find . -type f | LC_ALL=C sort)" ] ||
  fail "make uninstall removed files it had not installed"
[ ! -e "$list" ] || fail "the list stays though everything in it is gone"
refused uninstall
grep -q "nothing installed" "$work/log" || fail "a second uninstall did not say that nothing is installed"

# Another program's file where the install would write: nothing is written,
# it is named, and the list stays as it was.
other="$work/other"
mkdir -p "$other/bin"
echo "another program" >"$other/bin/jaratok"
before=$(listing "$other")
refused PREFIX="$other" install
grep -Fq "$other/bin/jaratok exists" "$work/log" || fail "the refused install did not name the file: $(cat "$work/log")"
grep -q "OVERWRITE=yes" "$work/log" || fail "the refused install did not say how to go on"
[ "$before" = "$(listing "$other")" ] || fail "a refused install wrote: $(listing "$other")"
[ ! -e "$list" ] || fail "a refused install wrote a list"
# Told to go on, it replaces the file, which is then the install's to remove.
ok PREFIX="$other" OVERWRITE=yes install
[ "$(cat "$other/bin/jaratok")" != "another program" ] || fail "OVERWRITE=yes did not replace the file"
ok uninstall
[ ! -e "$other/bin/jaratok" ] && [ -d "$other/bin" ] || fail "uninstall after OVERWRITE=yes left $(listing "$other")"
# A failed install lists what it wrote, and leaves nothing else behind.
: >"$work/file"
refused PREFIX="$work/file/prefix" install
[ -z "$(find "$build" -maxdepth 1 -name 'installed.txt?*')" ] || fail "a failed install left $(ls "$build")"

# A file changed since the install stays, and so does one that cannot be
# removed: each is named, the uninstall fails, and both stay listed.
ok PREFIX="$prefix" install
echo changed >>"$prefix/share/doc/jaratok/README.md"
refused uninstall
grep -Fq "kept $prefix/share/doc/jaratok/README.md" "$work/log" || fail "the changed file was not named: $(cat "$work/log")"
grep -Fq "$prefix/share/doc/jaratok/README.md" "$list" || fail "the changed file is no longer listed"
[ -f "$prefix/share/doc/jaratok/README.md" ] || fail "the changed file was removed"
rm "$prefix/share/doc/jaratok/README.md"
ok uninstall
[ ! -e "$list" ] || fail "the list stays though everything in it is gone"
ok PREFIX="$prefix" install
# Root removes any file: the uninstall that cannot runs as nobody.
as_other=
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null && as_other="setpriv --reuid=65534 --regid=65534 --clear-groups --"
  chmod -R a+rwX "$build"
else
  chmod a-w "$prefix/bin"
fi
if [ "$(id -u)" -ne 0 ] || [ -n "$as_other" ]; then
  if $as_other make -s -C "$src" BUILD="$build" uninstall >"$work/log" 2>&1; then
    fail "an uninstall that could not remove the files succeeded"
  fi
  grep -Fq "$prefix/bin/jaratok" "$work/log" || fail "the file not removed was not named: $(cat "$work/log")"
  grep -Fq "$prefix/bin/jaratok" "$list" || fail "the file not removed is no longer listed"
  chmod u+w "$prefix/bin"
else
  echo "skipped: no setpriv to run an uninstall as another user"
fi
ok uninstall
[ "$original" = "$(listing "$prefix")" ] || fail "the retried uninstall left $(listing "$prefix")"

# A prefix through a symbolic link, which then points elsewhere.
mkdir -p "$work/v1" "$work/v2/bin"
echo "version 2" >"$work/v2/bin/jaratok"
ln -s v1 "$work/current"
ok PREFIX="$work/current" install
test -x "$work/v1/bin/jaratok"
ln -sfn v2 "$work/current"
ok uninstall
[ "$(cat "$work/v2/bin/jaratok")" = "version 2" ] || fail "uninstall removed the file the link now points to"
[ -z "$(ls -A "$work/v1")" ] || fail "uninstall left $(ls -R "$work/v1")"

# make clean, in a copy of the Makefile, so that it cannot touch the real
# build folders.
mkdir -p "$work/sources" "$work/victim"
cp "$src/Makefile" "$work/sources/"
touch "$work/victim/keep"
BUILD="$work/victim" make -s -C "$work/sources" clean >"$work/log" 2>&1 ||
  fail "make clean took BUILD from the environment: $(cat "$work/log")"
[ -e "$work/victim/keep" ] || fail "make clean removed the folder BUILD names in the environment"
! make -s -C "$work/sources" BUILD="$work/victim" clean >"$work/log" 2>&1 ||
  fail "make clean did not fail on a folder that is no build folder"
[ -e "$work/victim/keep" ] || fail "make clean removed a folder that is no build folder"
mkdir "$work/sources/b"
echo "CMAKE_HOME_DIRECTORY:INTERNAL=$work/sources" >"$work/sources/b/CMakeCache.txt"
make -s -C "$work/sources" BUILD=b clean >"$work/log" 2>&1 || fail "make clean failed: $(cat "$work/log")"
[ ! -e "$work/sources/b" ] || fail "make clean left its build folder"
rm -rf "$2"
