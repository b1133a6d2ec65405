#!/bin/sh
# install_test.sh SOURCE
# make install, make uninstall and make clean, in a fresh folder whose path
# holds a space and that the user nobody can reach wherever the sources are:
# - installed twice to a prefix where a folder and a file of someone else's
#   already are, and once under DESTDIR; make package, which rewrites CMake's
#   install_manifest.txt with the package's own paths; one make uninstall
#   leaves the prefix as it was, removes the DESTDIR tree, and leaves the
#   package's staged files alone;
# - an install over a file that no install wrote, a dangling link among
#   them, or over an installed file changed since, stops before it writes
#   anything, also with OVERWRITE=no, and leaves no list behind;
#   OVERWRITE=yes replaces the file, which uninstall then removes; an
#   install that fails on the way leaves no list behind;
# - an upgrade's entry replaces the earlier one for the same path;
# - uninstall keeps a file changed since the install, and one it cannot
#   remove, names each, fails, and keeps them listed for the next try;
# - a prefix reached through a symbolic link is uninstalled where the
#   install wrote, though the link now points elsewhere;
# - an install stopped by a signal leaves nothing its list does not name,
#   and the next install and uninstall take it up;
# - installs at the same time from one build folder are both listed, with
#   flock and with a lock folder where there is none;
# - paths are data: quotes, $ and backticks are taken as they are, and a
#   newline or a backslash is refused before anything is written;
# - make clean removes no folder but a build folder of these sources, never
#   the sources or a folder that holds them, none whose install is still
#   listed, and takes BUILD from the command line only;
# - no run leaves a file in the temporary folder.
# Exits 77 (skipped) where make package cannot run.
set -eu
src=$1
command -v dpkg-shlibdeps >/dev/null && command -v file >/dev/null || {
  echo "make package needs dpkg-shlibdeps and file"
  exit 77
}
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
unset MAKEFLAGS MAKELEVEL MFLAGS DESTDIR PREFIX OVERWRITE BUILD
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
logged() {
  grep -Fq -- "$1" "$work/log" || fail "$2: $(cat "$work/log")"
}
listing() { (cd "$1" && find . -exec ls -ld {} + | awk '{ $6 = $7 = $8 = ""; print }' | LC_ALL=C sort); }
# The entries of the list for path $1.
entries() { grep -c -- " $1\$" "$list" || true; }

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
[ "$(entries "$prefix/bin/jaratok")" -eq 1 ] || fail "the path is listed more than once: $(cat "$list")"
ok uninstall
[ "$original" = "$(listing "$prefix")" ] || fail "the prefix was not left as it was: $(listing "$prefix")"
[ ! -e "$work/stage" ] || fail "the DESTDIR install was not removed: $(find "$work/stage")"
[ "$staged" = "$(cd "$build/_CPack_Packages" && find . -type f | LC_ALL=C sort)" ] ||
  fail "make uninstall removed files it had not installed"
[ ! -e "$list" ] || fail "the list stays though everything in it is gone"
refused uninstall
logged "nothing installed" "a second uninstall did not say that nothing is installed"

# An upgrade: the entry an earlier version left for a path gives way to the
# new one, so that uninstall removes the new file and finds nothing changed.
ok PREFIX="$prefix" install
sed "s|^F [^ ]* \\(.*/bin/jaratok\\)\$|F 0000 \\1|" "$list" >"$work/older"
cat "$work/older" "$list" >"$work/both"
cp "$work/both" "$list"
ok PREFIX="$prefix" install
[ "$(entries "$prefix/bin/jaratok")" -eq 1 ] || fail "an earlier entry stays beside the new one: $(cat "$list")"
ok uninstall
[ "$original" = "$(listing "$prefix")" ] || fail "the upgrade's uninstall left $(listing "$prefix")"

# Another program's file where the install would write, or a dangling link
# of its own: nothing is written, it is named, and the list stays as it was;
# also with OVERWRITE=no.
other="$work/other"
mkdir -p "$other/bin" "$other/share/doc/jaratok"
echo "another program" >"$other/bin/jaratok"
ln -s nowhere "$other/share/doc/jaratok/README.md"
before=$(listing "$other")
for overwrite in "" no; do
  refused PREFIX="$other" OVERWRITE=$overwrite install
  logged "$other/bin/jaratok exists" "the refused install did not name the file"
  logged "$other/share/doc/jaratok/README.md exists" "the refused install did not name the link"
  logged "OVERWRITE=yes" "the refused install did not say how to go on"
  [ "$before" = "$(listing "$other")" ] || fail "a refused install wrote: $(listing "$other")"
  [ ! -e "$list" ] || fail "a refused install wrote a list"
done
# Told to go on, it replaces them, which are then the install's to remove.
ok PREFIX="$other" OVERWRITE=yes install
[ "$(cat "$other/bin/jaratok")" != "another program" ] || fail "OVERWRITE=yes did not replace the file"
ok uninstall
[ ! -e "$other/bin/jaratok" ] && [ -d "$other/bin" ] || fail "uninstall after OVERWRITE=yes left $(listing "$other")"
# A failed install lists nothing it did not write, and leaves no list.
: >"$work/file"
refused PREFIX="$work/file/prefix" install
[ ! -e "$list" ] || fail "a failed install left a list: $(cat "$list")"
[ -z "$(find "$build" -maxdepth 1 -name 'installed.txt?*')" ] || fail "a failed install left $(ls "$build")"

# A file changed since the install is no longer the install's: the next
# install stops, and uninstall keeps it, as it does a file that cannot be
# removed: each is named, the uninstall fails, and both stay listed.
ok PREFIX="$prefix" install
echo changed >>"$prefix/share/doc/jaratok/README.md"
refused PREFIX="$prefix" install
logged "$prefix/share/doc/jaratok/README.md exists" "an install wrote over a changed file"
grep -q changed "$prefix/share/doc/jaratok/README.md" || fail "an install wrote over a changed file"
refused uninstall
logged "kept $prefix/share/doc/jaratok/README.md" "the changed file was not named"
grep -Fq "$prefix/share/doc/jaratok/README.md" "$list" || fail "the changed file is no longer listed"
[ -f "$prefix/share/doc/jaratok/README.md" ] || fail "the changed file was removed"
rm "$prefix/share/doc/jaratok/README.md"
ok uninstall
[ ! -e "$list" ] || fail "the list stays though everything in it is gone"
ok PREFIX="$prefix" install
# Root removes any file: the uninstall that cannot runs as nobody, from a
# copy of what it needs in a folder nobody can reach.
as_other=
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null && as_other="setpriv --reuid=65534 --regid=65534 --clear-groups --"
  chmod -R a+rwX "$build"
  mkdir "$root/src"
  cp -R "$src/Makefile" "$src/packaging" "$root/src/"
  uninstaller=$root/src
else
  chmod a-w "$prefix/bin"
  uninstaller=$src
fi
if [ "$(id -u)" -ne 0 ] || [ -n "$as_other" ]; then
  if $as_other make -s -C "$uninstaller" BUILD="$build" uninstall >"$work/log" 2>&1; then
    fail "an uninstall that could not remove the files succeeded"
  fi
  logged "$prefix/bin/jaratok" "the file not removed was not named"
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

# Stopped by a signal, before cmake writes and once it has written: every
# file and folder it made is listed, the next install takes them as its
# own, and uninstall removes them. A cmake first on the path sends the
# signal to the install.
real_cmake=$(command -v cmake)
mkdir "$work/signal"
cat >"$work/signal/cmake" <<EOF
#!/bin/sh
# Only the install itself, not its rehearsal nor the build.
case \$1,\${DESTDIR-} in --install,*/install-work/*|--install,*/install-work/*/*) exec "$real_cmake" "\$@" ;; --install,*) ;; *) exec "$real_cmake" "\$@" ;; esac
[ "\$WHEN" = before ] || "$real_cmake" "\$@"
kill -\$SIGNAL \$PPID
EOF
chmod +x "$work/signal/cmake"
for signal in INT TERM KILL; do
  for when in before after; do
    (PATH="$work/signal:$PATH" SIGNAL=$signal WHEN=$when && export SIGNAL WHEN && mk PREFIX="$prefix" install) || true
    if [ $when = after ]; then
      test -x "$prefix/bin/jaratok" || fail "the install did not get to write before $signal"
    fi
    [ ! -e "$build/install-work" ] || [ $signal = KILL ] || fail "$signal left $(ls -R "$build/install-work")"
    ok PREFIX="$prefix" install
    ok uninstall
    [ "$original" = "$(listing "$prefix")" ] || fail "after $signal $when writing, uninstall left $(listing "$prefix")"
    (PATH="$work/signal:$PATH" SIGNAL=$signal WHEN=$when && export SIGNAL WHEN && mk PREFIX="$prefix" install) || true
    ok uninstall
    [ "$original" = "$(listing "$prefix")" ] ||
      fail "after $signal $when writing, uninstall alone left $(listing "$prefix")"
  done
done

# The commands of this system but flock, as macOS has none: install.sh then
# takes turns by a lock folder, which a run killed on the way leaves behind.
noflock=$work/noflock
mkdir "$noflock"
for dir in /usr/local/bin /usr/bin /bin; do
  for cmd in "$dir"/*; do
    name=${cmd##*/}
    [ "$name" = flock ] || [ -e "$noflock/$name" ] || ln -s "$cmd" "$noflock/$name"
  done
done
(PATH="$work/signal:$noflock" SIGNAL=KILL WHEN=after && export SIGNAL WHEN && mk PREFIX="$prefix" install) || true
[ -d "$build/installed.lock.d" ] || fail "no lock folder was left; the test shows nothing"
(PATH=$noflock && ok PREFIX="$prefix" install && ok uninstall)
[ "$original" = "$(listing "$prefix")" ] || fail "after a stale lock folder, uninstall left $(listing "$prefix")"

# Installs at the same time from one build folder take turns: both succeed,
# and both are listed; the last round without flock.
for round in 1 2 3; do
  search=$PATH
  [ $round -lt 3 ] || search=$noflock
  PATH=$search make -s -C "$src" BUILD="$build" PREFIX="$work/pA" install >"$work/logA" 2>&1 &
  a=$!
  PATH=$search make -s -C "$src" BUILD="$build" PREFIX="$work/pB" install >"$work/logB" 2>&1 &
  b=$!
  wait $a || fail "round $round: one of two installs at once failed: $(cat "$work/logA")"
  wait $b || fail "round $round: one of two installs at once failed: $(cat "$work/logB")"
  ok uninstall
  [ ! -e "$work/pA" ] && [ ! -e "$work/pB" ] || fail "round $round: uninstall left $(ls -R "$work/pA" "$work/pB")"
done

# Paths are data: each installs where it says, to the byte; the shell runs
# nothing in them.
for name in 'q"x"y' '$HOME`touch injected`' "it's;a&b"; do
  ok PREFIX="$work/$name" install
  test -x "$work/$name/bin/jaratok" || fail "PREFIX=$work/$name installed elsewhere: $(ls "$work")"
done
[ ! -e "$src/injected" ] && [ ! -e "$work/injected" ] || fail "a command in PREFIX ran"
ok uninstall
# A newline or a backslash is refused before anything is written, also to
# a folder whose name is where the path's first line ends.
echo "a user's file" >"$work/nl"
for bad in "$work/nl
x" "$work/back\\slash"; do
  refused PREFIX="$bad" install
  logged "PREFIX holds a" "the refusal gave no reason"
  refused DESTDIR="$bad" install
  logged "DESTDIR holds a" "the refusal gave no reason"
  ! OVERWRITE=yes sh "$src/packaging/install.sh" install "$build" "$bad" >"$work/log" 2>&1 ||
    fail "install.sh took $bad"
  ! sh "$src/packaging/install.sh" uninstall "$bad" >"$work/log" 2>&1 || fail "install.sh took BUILD=$bad"
  logged "BUILD holds a" "the refusal of BUILD gave no reason"
done
[ "$(cat "$work/nl")" = "a user's file" ] || fail "a refused install wrote over $work/nl"
# A build folder that is not there.
! sh "$src/packaging/install.sh" uninstall "$work/missing" >"$work/log" 2>&1 || fail "uninstall took a missing folder"
logged "is no build folder" "the refusal of a missing folder gave no reason"
[ ! -e "$list" ] || fail "a refused install wrote a list: $(cat "$list")"

# make clean keeps a build folder whose install is listed, and says what to
# do; once uninstalled, it removes it.
ok PREFIX="$prefix" install
refused clean
logged "make uninstall" "make clean did not say to uninstall first"
[ -f "$list" ] || fail "make clean removed the list of an install"
ok uninstall
[ "$original" = "$(listing "$prefix")" ] || fail "uninstall after a refused clean left $(listing "$prefix")"

# make clean, in a copy of the Makefile, so that it cannot touch the real
# build folders.
mkdir -p "$work/sources" "$work/victim" "$work/other project/b"
cp "$src/Makefile" "$work/sources/"
touch "$work/victim/keep" "$work/other project/b/keep"
BUILD="$work/victim" make -s -C "$work/sources" clean >"$work/log" 2>&1 ||
  fail "make clean took BUILD from the environment: $(cat "$work/log")"
[ -e "$work/victim/keep" ] || fail "make clean removed the folder BUILD names in the environment"
! make -s -C "$work/sources" BUILD="$work/victim" clean >"$work/log" 2>&1 ||
  fail "make clean did not fail on a folder that is no build folder"
[ -e "$work/victim/keep" ] || fail "make clean removed a folder that is no build folder"
# BUILD names a file: there is no build folder to remove.
: >"$work/sources/afile"
make -s -C "$work/sources" BUILD=afile clean >"$work/log" 2>&1 || fail "make clean failed on a file: $(cat "$work/log")"
[ -e "$work/sources/afile" ] || fail "make clean removed a file"
# Another project's build folder.
echo "CMAKE_HOME_DIRECTORY:INTERNAL=$work/other project" >"$work/other project/b/CMakeCache.txt"
! make -s -C "$work/sources" BUILD="$work/other project/b" clean >"$work/log" 2>&1 ||
  fail "make clean did not fail on another project's build folder"
[ -e "$work/other project/b/keep" ] || fail "make clean removed another project's build folder"
# The sources themselves, with the cache a refused cmake . leaves there,
# and a folder that holds them.
echo "CMAKE_HOME_DIRECTORY:INTERNAL=$work/sources" >"$work/sources/CMakeCache.txt"
echo "CMAKE_HOME_DIRECTORY:INTERNAL=$work/sources" >"$work/CMakeCache.txt"
for folder in . ../sources "$work/sources" "$work" ..; do
  ! make -s -C "$work/sources" BUILD="$folder" clean >"$work/log" 2>&1 ||
    fail "make clean BUILD=$folder did not fail"
  logged "holds the sources" "make clean BUILD=$folder gave another reason"
  [ -e "$work/sources/Makefile" ] || fail "make clean BUILD=$folder removed the sources"
done
# A build folder of these sources, whose path holds a space; and a command
# in BUILD is not run.
mkdir -p "$work/sources/with space/b"
echo "CMAKE_HOME_DIRECTORY:INTERNAL=$work/sources" >"$work/sources/with space/b/CMakeCache.txt"
make -s -C "$work/sources" BUILD="with space/b" clean >"$work/log" 2>&1 || fail "make clean failed: $(cat "$work/log")"
[ ! -e "$work/sources/with space/b" ] || fail "make clean left its build folder"
make -s -C "$work/sources" 'BUILD=x" ] || touch injected; [ -d "x' clean >"$work/log" 2>&1 || true
[ ! -e "$work/sources/injected" ] || fail "a command in BUILD ran"

[ -z "$(ls -A "$TMPDIR")" ] || fail "left in the temporary folder: $(ls -A "$TMPDIR")"
[ ! -e "$build/install-work" ] || fail "left in the build folder: $(ls -R "$build/install-work")"
