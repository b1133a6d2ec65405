#!/bin/sh
# targets_test.sh SOURCE
# The Makefile's targets as a user meets them, in a copy of the Makefile in
# a fresh folder:
# - every target is phony: a file or folder of its name changes nothing;
# - a folder of the sources taken for a target (tests, examples, ...) says
#   which target was meant and fails, in the sources as in the copy;
# - make bench runs the benchmark;
# - a target whose tool is missing names it and its Debian package, and
#   fails before any work: no build folder is made;
# - each test target configures and builds its own build folder, runs its
#   tests, and fails when they fail; a folder of that name that was there
#   before is not marked as make's, and make clean keeps it;
# - a build folder whose name starts with a dash is a folder, not an
#   option, to every target that takes one;
# - make man-hu takes a TMPDIR whose path holds a blank;
# - a number (JOBS, FUZZ_SECONDS, BENCH_RECORDS, CXX_STANDARD) that is not
#   one, or an ARCH that is no plain name, is refused before any work, and
#   nothing in it runs.
set -eu
src=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
unset MAKEFLAGS MAKELEVEL MFLAGS BUILD
make=$(command -v make)

fail() {
  echo "$@"
  exit 1
}

# A folder holding the Makefile alone, and a file or folder named after each
# target: make must still run every one.
mkdir "$root/copy"
cp "$src/Makefile" "$root/copy/"
targets=$(sed -n 's/^\([a-z][a-z0-9-]*\):.*/\1/p' "$src/Makefile" | sort -u)
[ -n "$targets" ] || fail "no targets found in the Makefile"
for t in $targets; do
  mkdir "$root/copy/$t"
done
for t in $targets; do
  out=$("$make" -n -C "$root/copy" "$t" 2>&1 || true)
  case $out in
    *"Nothing to be done"* | *"is up to date"*) fail "make $t: a folder named $t stops it: $out" ;;
  esac
done
# Not run: it takes minutes. It must be the benchmark.
"$make" -s -n -C "$root/copy" bench | grep -q 'bench/run\.sh' ||
  fail "make bench does not run bench/run.sh: $("$make" -n -C "$root/copy" bench 2>&1)"

# In the sources, where the folders are, as a user would type them, and in
# the copy, with a folder of each name made there.
for dir in "$src" "$root/copy"; do
  for pair in tests:test examples:run packaging:package po:man-hu cmake:build; do
    guess=${pair%%:*}
    meant=${pair#*:}
    [ "$dir" = "$src" ] || mkdir -p "$dir/$guess"
    status=0
    out=$("$make" -s -C "$dir" "$guess" 2>&1) || status=$?
    [ "$status" -eq 2 ] || fail "make $guess in $dir: status $status, expected 2: $out"
    case $out in
      *"did you mean make $meant?"*) ;;
      *) fail "make $guess in $dir does not name make $meant: $out" ;;
    esac
  done
done

# Stand-ins for every tool a target looks for before its work, each of
# which fails, saying so, if it is run: a target that checks for its tools
# first stops at the missing one before it runs any.
tools="cmake ctest cpack po4a gcovr clang-format clang-tidy clang++ g++ dpkg-shlibdeps file \
  mandoc groff msgattrib wine x86_64-w64-mingw32-g++-posix"
mkdir "$root/tools"
for tool in $tools; do
  printf '#!/bin/sh\necho "%s ran" >&2\nexit 1\n' "$tool" >"$root/tools/$tool"
  chmod +x "$root/tools/$tool"
done
# A PATH of those stand-ins, but the one named.
without() {
  bin=$root/bin-$1
  if [ ! -d "$bin" ]; then
    mkdir "$bin"
    ln -s "$root/tools"/* "$bin/"
    rm "$bin/$1"
  fi
  echo "$bin"
}

# target, the folder it would make, the missing tool, its package.
while read -r target folder tool package; do
  work=$root/missing-$target-$tool
  mkdir "$work"
  cp "$src/Makefile" "$work/"
  bin=$(without "$tool")
  status=0
  out=$(PATH=$bin "$make" -s -C "$work" BUILD=build "$target" 2>&1) || status=$?
  [ "$status" -ne 0 ] || fail "make $target without $tool succeeded: $out"
  [ "$(printf '%s\n' "$out" | head -n 1)" = "make $target needs $tool: install $package" ] ||
    fail "make $target without $tool says: $out"
  [ ! -e "$work/$folder" ] || fail "make $target without $tool made $folder"
done <<'CASES'
run build cmake cmake
install build cmake cmake
test build-test cmake cmake
man-hu po po4a po4a
coverage build-coverage gcovr gcovr
lint build-lint clang-tidy clang-tidy
lint build-lint clang-format clang-format
package build dpkg-shlibdeps dpkg-dev
package build file file
fuzz build-fuzz clang++ clang
test-windows build-windows x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
CASES
# Each test target runs the tests of its own build folder, and fails when
# they fail. cmake, ctest, cpack and the tools the targets look for are
# stand-ins that say where they ran. As the real one, the cmake here takes a
# folder after --build that starts with a dash for an option, and cpack
# makes a package.
stubs=$root/stubs
mkdir "$stubs" "$root/suites"
cp "$src/Makefile" "$root/suites/"
for tool in cmake ctest cpack clang++ dpkg-shlibdeps file; do
  cat >"$stubs/$tool" <<EOF
#!/bin/sh
echo "$tool in \${PWD##*/}: \$*" >>"$root/calls"
[ "$tool" != ctest ] || exit "\${CTEST_STATUS:-0}"
[ "$tool" != cpack ] || : >jaratok_1.0_amd64.deb
case "$tool \$1 \$2" in
  "cmake --build -"*) echo "cmake: unknown option \$2" >&2; exit 1 ;;
esac
EOF
  chmod +x "$stubs/$tool"
done
# A folder of a test target's name that the user made before is theirs.
mkdir "$root/suites/build-libcxx"
echo mine >"$root/suites/build-libcxx/keep"
while read -r target folder; do
  : >"$root/calls"
  PATH=$stubs:$PATH "$make" -s -C "$root/suites" JOBS=3 "$target" >"$root/log" 2>&1 ||
    fail "make $target failed with tests that pass: $(cat "$root/log" "$root/calls")"
  grep -qx "ctest in $folder: --output-on-failure --parallel 3" "$root/calls" ||
    fail "make $target ran no tests in $folder: $(cat "$root/calls")"
  grep -q "^cmake in suites: --log-level=WARNING -S \. -B $folder -DCMAKE_BUILD_TYPE=" "$root/calls" &&
    grep -qx "cmake in suites: --build $folder --parallel 3" "$root/calls" ||
    fail "make $target did not configure and build $folder: $(cat "$root/calls")"
  if [ -f "$root/suites/$folder/keep" ]; then
    [ ! -e "$root/suites/$folder/.made-by-make" ] || fail "make $target marked $folder, which the user made, as its own"
  else
    [ -f "$root/suites/$folder/.made-by-make" ] || fail "make $target did not mark $folder as its own"
  fi
  ! CTEST_STATUS=8 PATH=$stubs:$PATH "$make" -s -C "$root/suites" JOBS=3 "$target" >"$root/log" 2>&1 ||
    fail "make $target succeeded with a failing test"
done <<'CASES'
test build-test
check build-test
test-sanitize build-sanitize
test-libcxx build-libcxx
CASES
"$make" -s -C "$root/suites" clean >"$root/log" 2>&1 || fail "make clean failed: $(cat "$root/log")"
[ "$(cat "$root/suites/build-libcxx/keep" 2>/dev/null)" = mine ] ||
  fail "make clean removed build-libcxx, which the user made: $(cat "$root/log")"
grep -Fqx "not removed: build-libcxx was not made by make; remove it yourself" "$root/log" ||
  fail "make clean did not say why it kept build-libcxx: $(cat "$root/log")"
[ ! -e "$root/suites/build-test" ] && [ ! -e "$root/suites/build-sanitize" ] ||
  fail "make clean left the folders make made: $(ls "$root/suites")"

# BUILD=-x names the folder -x to every target that takes a build folder.
mkdir -p "$root/suites/-x/CMakeFiles" "$root/suites/examples"
printf '#!/bin/sh\necho counted\n' >"$root/suites/-x/jaratok"
chmod +x "$root/suites/-x/jaratok"
: >"$root/suites/-x/CMakeFiles/cmake.check_cache"
for target in build run install package clean; do
  echo "CMAKE_HOME_DIRECTORY:INTERNAL=$(cd "$root/suites" && pwd -P)" >"$root/suites/-x/CMakeCache.txt"
  : >"$root/calls"
  PATH=$stubs:$PATH "$make" -s -C "$root/suites" BUILD=-x "$target" >"$root/log" 2>&1 ||
    fail "make $target BUILD=-x failed: $(cat "$root/log" "$root/calls")"
  [ "$target" != run ] || grep -qx counted "$root/log" || fail "make run BUILD=-x ran no -x/jaratok: $(cat "$root/log")"
done
[ -d "$root/suites/-x" ] || fail "make clean BUILD=-x removed the folder"
# Values make would put into a command line as they are: each is refused,
# naming itself, before any work, from the command line and from the
# environment; nothing in one runs.
mkdir "$root/values"
cp "$src/Makefile" "$root/values/"
inj=$root/values/INJ
while IFS='|' read -r target name value; do
  value=$(printf '%s' "$value" | sed "s|INJ|$inj|g")
  for from in line environment; do
    status=0
    if [ $from = line ]; then
      out=$(PATH=$stubs:$PATH "$make" -s -C "$root/values" "$name=$value" "$target" 2>&1) || status=$?
    else
      out=$(env "$name=$value" PATH="$stubs:$PATH" "$make" -s -C "$root/values" "$target" 2>&1) || status=$?
    fi
    [ "$status" -ne 0 ] || fail "make $target with $name=\"$value\" from the $from succeeded: $out"
    case $out in
      *"$name is \"$value\": it takes "*"; nothing done"*) ;;
      *) fail "make $target with $name=\"$value\" from the $from says: $out" ;;
    esac
    [ ! -e "$inj" ] || fail "make $target ran a command in $name=\"$value\" from the $from"
    [ -z "$(find "$root/values" -mindepth 1 -name 'build*')" ] ||
      fail "make $target with $name=\"$value\" from the $from made $(ls "$root/values")"
  done
done <<'CASES'
build|JOBS|1; touch INJ;
build|JOBS|$(shell touch INJ)
build|JOBS|0
build|JOBS|2 3
build|JOBS|
test|JOBS|-1
fuzz|FUZZ_SECONDS|60; touch INJ
bench|BENCH_RECORDS|10 `touch INJ`
test-cross|CXX_STANDARD|17 -DX=1
test-cross|ARCH|i386 ; touch INJ ;
test-cross|ARCH|$(shell touch INJ)
test-cross|ARCH|-x
test-cross|ARCH|
CASES
for good in "build JOBS=3" "build JOBS=1234567890" "test-cross ARCH=i386"; do
  # shellcheck disable=SC2086
  "$make" -n -C "$root/values" $good >"$root/log" 2>&1 || fail "make -n $good failed: $(cat "$root/log")"
done

# make man-hu with a TMPDIR whose path holds a blank: po4a, which takes no
# such path, gets one without, and the page comes out as committed.
if command -v po4a >/dev/null; then
  mkdir -p "$root/man/po" "$root/t mp"
  cp "$src/Makefile" "$src/jaratok.1" "$root/man/"
  cp "$src/po/po4a.cfg" "$src/po/jaratok.pot" "$src/po/hu.po" "$src/po/hu.add" "$src/po/tidy.awk" "$root/man/po/"
  out=$(TMPDIR="$root/t mp" "$make" -s -C "$root/man" man-hu 2>&1) || fail "make man-hu with a blank in TMPDIR failed: $out"
  [ -z "$out" ] || fail "make man-hu with a blank in TMPDIR says: $out"
  cmp -s "$root/man/po/jaratok.hu.1" "$src/po/jaratok.hu.1" || fail "make man-hu with a blank in TMPDIR made another page"
else
  echo "skipped: make man-hu with a blank in TMPDIR needs po4a"
fi
echo "targets_test: all passed"
