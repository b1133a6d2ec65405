#!/bin/sh
# make_test.sh SOURCE PROGRAM
# The Makefile as a user runs it, in the sources (it builds build/release
# and build/package there) and in copies:
# - make install into a new PREFIX whose path holds a space, a quote and a
#   $, under umask 077, puts the files of the install rules there and
#   nothing else: the program 0755, the others 0644, the folders it makes
#   0755; the installed program counts the example as PROGRAM does;
# - make uninstall removes every one of them, names none as missing, and
#   removes share/doc/jaratok and an earlier version's record; the user's
#   files in bin/ and share/doc/ stay; again, it names each file as not
#   installed and succeeds; a file it cannot remove fails it;
# - under DESTDIR, and after make package, uninstall keeps the file at the
#   same path outside DESTDIR;
# - make clean in a fresh copy removes build/ and the build folders of
#   earlier versions, and nothing else;
# - a missing tool is named, with its package, before any work;
# - a value that is no number, no plain architecture, or a path with a
#   backslash or a newline is refused before any work, and nothing in it runs;
# - make run counts the example; every target is phony, values that are
#   right are taken, and make man-hu takes a TMPDIR with a blank.
set -eu
src=$1
prog=$2
unset MAKEFLAGS MAKELEVEL MFLAGS PREFIX DESTDIR JOBS ARCH CXX_STANDARD FUZZ_SECONDS BENCH_RECORDS
make=$(command -v make)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
base="$root/it's a \$dir"
mkdir "$base"
log=$root/log

fail() {
  echo "$@"
  [ ! -s "$log" ] || { echo "--- make said:"; cat "$log"; }
  exit 1
}
# Mode and path of each file and folder under a folder, in order.
listing() {
  (cd "$1" && find . ! -name . | LC_ALL=C sort | while IFS= read -r f; do
    printf '%s %s\n' "$(ls -ld "$f" | cut -c1-10)" "${f#./}"
  done)
}

prefix=$base/prefix
mkdir -p "$prefix/bin" "$prefix/share/doc" "$prefix/share/jaratok"
echo mine >"$prefix/bin/mine"
echo notes >"$prefix/share/doc/notes"
for f in installed.txt installed.lock installed.token; do
  echo "an earlier install's" >"$prefix/share/jaratok/$f"
done
user=$(listing "$prefix/bin"; listing "$prefix/share/doc")

(umask 077 && "$make" -s -C "$src" install PREFIX="$prefix") >"$log" 2>&1 || fail "make install failed"
got=$(listing "$prefix" | grep -v -e ' bin$' -e ' bin/mine$' -e ' share$' -e ' share/doc$' \
  -e ' share/doc/notes$' -e ' share/jaratok')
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
  fail "make install under umask 077 left, besides the user's files:
$(listing "$prefix")
expected besides them:
$expected"
(cd "$src/examples" && "$prog") >"$root/expected.out"
# make run ends with the program's output on the example, after the build's lines.
"$make" -s -C "$src" run >"$log" 2>&1 || fail "make run failed"
[ "$(tail -n "$(wc -l <"$root/expected.out")" "$log")" = "$(cat "$root/expected.out")" ] ||
  fail "make run did not count the example"
(cd "$src/examples" && "$prefix/bin/jaratok") >"$root/installed.out" ||
  fail "the installed program failed on the example"
cmp -s "$root/expected.out" "$root/installed.out" || fail "the installed program counts otherwise"

"$make" -s -C "$src" uninstall PREFIX="$prefix" >"$log" 2>&1 || fail "make uninstall failed"
! grep -q 'not installed' "$log" || fail "make uninstall lists a file the install rules do not install"
[ "$(listing "$prefix/bin"; listing "$prefix/share/doc")" = "$user" ] &&
  [ "$(cd "$prefix" && find . -type f | LC_ALL=C sort)" = "./bin/mine
./share/doc/notes" ] && [ ! -e "$prefix/share/jaratok" ] ||
  fail "make uninstall left more, or less, than the user's files: $(listing "$prefix")"
"$make" -s -C "$src" uninstall PREFIX="$prefix" >"$log" 2>&1 || fail "a second make uninstall failed"
[ "$(grep -c "^not installed: $prefix/" "$log")" -eq 6 ] || fail "a second make uninstall named not each file"
ln -s "$prefix/nowhere" "$prefix/bin/jaratok"
"$make" -s -C "$src" uninstall PREFIX="$prefix" >"$log" 2>&1 && [ ! -L "$prefix/bin/jaratok" ] ||
  fail "make uninstall kept a dangling link where the program goes"
mkdir "$prefix/bin/jaratok"
! "$make" -s -C "$src" uninstall PREFIX="$prefix" >"$log" 2>&1 || fail "make uninstall that could not remove a file succeeded"
rmdir "$prefix/bin/jaratok"

outside=$base/outside
dest="$base/dest dir"
mkdir -p "$outside/bin"
echo theirs >"$outside/bin/jaratok"
"$make" -s -C "$src" install PREFIX="$outside" DESTDIR="$dest" >"$log" 2>&1 || fail "make install under DESTDIR failed"
[ -x "$dest$outside/bin/jaratok" ] || fail "make install under DESTDIR put no program there"
"$make" -s -C "$src" uninstall PREFIX="$outside" DESTDIR="$dest" >"$log" 2>&1 || fail "make uninstall under DESTDIR failed"
[ -z "$(find "$dest" -type f)" ] || fail "make uninstall under DESTDIR left $(find "$dest" -type f)"
"$make" -s -C "$src" package >"$log" 2>&1 || fail "make package failed"
"$make" -s -C "$src" uninstall PREFIX="$outside" DESTDIR="$dest" >"$log" 2>&1 ||
  fail "make uninstall under DESTDIR after make package failed"
[ "$(cat "$outside/bin/jaratok")" = theirs ] || fail "make uninstall under DESTDIR removed the file outside it"

# A fresh copy of the tracked sources, as git clone makes it.
if command -v git >/dev/null && git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  copy=$root/clone
  mkdir "$copy"
  git -C "$src" ls-files -z | tar -C "$src" --null -T - -cf - | tar -C "$copy" -xf -
  git -C "$copy" init -q && git -C "$copy" add -A &&
    git -C "$copy" -c user.name=test -c user.email=test@example.org commit -qm sources
  for d in build/release build/test build-test build-cross-i386 mybuild; do
    mkdir -p "$copy/$d" && echo made >"$copy/$d/file"
  done
  echo mine >"$copy/notes.txt"
  # An architecture Debian does not know is named before any compiler is tried.
  if command -v dpkg-architecture >/dev/null; then
    ! "$make" -s -C "$copy" test-cross ARCH=nosucharch >"$log" 2>&1 &&
      grep -q "CMake Error at cmake/debian-cross.cmake" "$log" &&
      grep -q "Name a Debian architecture that dpkg-architecture (dpkg-dev) knows" "$log" ||
      fail "make test-cross ARCH=nosucharch did not name the architecture"
  fi
  "$make" -s -C "$copy" clean >"$log" 2>&1 || fail "make clean failed"
  [ "$(git -C "$copy" status --porcelain)" = "?? mybuild/
?? notes.txt" ] || fail "make clean left: $(git -C "$copy" status --porcelain)"
  # git ignores the build folders, so each is looked for.
  for d in build build-test build-cross-i386; do
    [ ! -e "$copy/$d" ] || fail "make clean left $d"
  done
else
  echo "skipped: make clean in a fresh copy needs the sources in git"
fi

# The Makefile alone in a folder, where a build would fail at once.
bare=$root/bare
mkdir "$bare"
cp "$src/Makefile" "$bare/"
status=0
PATH=$root/none "$make" -s -C "$bare" run >"$log" 2>&1 || status=$?
[ "$status" -ne 0 ] && [ "$(head -n 1 "$log")" = "make run needs cmake: install cmake" ] && [ ! -e "$bare/build" ] ||
  fail "make run without cmake: status $status"
status=0
"$make" -s -C "$bare" test-cross >"$log" 2>&1 || status=$?
[ "$status" -ne 0 ] && grep -q '^usage: make test-cross ARCH=i386' "$log" || fail "make test-cross without ARCH: status $status"
inj=$bare/INJ
while IFS='|' read -r name value takes; do
  value=$(printf '%s' "$value" | sed "s|INJ|$inj|g; s|NL|\\
|")
  for from in line environment; do
    status=0
    if [ $from = line ]; then
      "$make" -s -C "$bare" "$name=$value" install >"$log" 2>&1 || status=$?
    else
      env "$name=$value" "$make" -s -C "$bare" install >"$log" 2>&1 || status=$?
    fi
    [ "$status" -ne 0 ] && grep -Fq "$name is \"$value\": it takes $takes; nothing done" "$log" ||
      fail "make with $name=\"$value\" from the $from: status $status"
    [ ! -e "$inj" ] && [ ! -e "$bare/build" ] || fail "make with $name=\"$value\" from the $from ran something"
  done
done <<'CASES'
JOBS|1; touch INJ;|a number
JOBS|$(shell touch INJ)|a number
JOBS|2 3|a number
JOBS||a number
FUZZ_SECONDS|`touch INJ`|a number
CXX_STANDARD|17 -DX=1|a number
ARCH|i386 ; touch INJ|a Debian architecture such as i386 or arm64
ARCH|$(shell touch INJ)|a Debian architecture such as i386 or arm64
ARCH|-x|a Debian architecture such as i386 or arm64
PREFIX|/tmp/a\b|no backslash or newline
DESTDIR|/tmp/aNLb|no backslash or newline
CASES
# Every target is phony: a file of its name in the folder changes nothing.
for t in $(sed -n 's/^\([a-z][a-z-]*\):.*/\1/p' "$src/Makefile"); do
  : >"$bare/$t"
  out=$("$make" -n -C "$bare" "$t" 2>&1 || true)
  case $out in
    *"Nothing to be done"* | *"is up to date"*) fail "make $t: a file named $t stops it: $out" ;;
  esac
  rm "$bare/$t"
done

# make man-hu under a TMPDIR whose path holds a blank, which po4a cannot
# take, makes the page as committed.
if command -v po4a >/dev/null; then
  man=$root/man
  mkdir -p "$man/po" "$root/t mp"
  cp "$src/Makefile" "$src/jaratok.1" "$man/"
  cp "$src/po/po4a.cfg" "$src/po/jaratok.pot" "$src/po/hu.po" "$src/po/hu.add" "$src/po/tidy.awk" "$man/po/"
  TMPDIR="$root/t mp" "$make" -s -C "$man" man-hu >"$log" 2>&1 || fail "make man-hu with a blank in TMPDIR failed"
  cmp -s "$man/po/jaratok.hu.1" "$src/po/jaratok.hu.1" || fail "make man-hu with a blank in TMPDIR made another page"
else
  echo "skipped: make man-hu with a blank in TMPDIR needs po4a"
fi
# Values that are what they should be are taken.
"$make" -n -C "$bare" install JOBS=1234567890 CXX_STANDARD=17 FUZZ_SECONDS=60 BENCH_RECORDS=9 \
  ARCH=arm64-x PREFIX="$prefix" DESTDIR="$dest" >"$log" 2>&1 || fail "make with good values failed"
echo "make_test: all passed"
