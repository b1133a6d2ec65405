#!/bin/sh
# targets_test.sh SOURCE
# The Makefile's targets as a user meets them, in a copy of the Makefile in
# a fresh folder:
# - every target is phony: a file or folder of its name changes nothing;
# - a folder of the sources taken for a target (tests, examples, ...) says
#   which target was meant and fails;
# - make bench runs the benchmark;
# - a target whose tool is missing names it and its Debian package, and
#   fails before any work: no build folder is made;
# - each test target configures and builds its own build folder, runs its
#   tests, and fails when they fail;
# - make man-hu takes a TMPDIR whose path holds a blank.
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

for pair in tests:test examples:run packaging:package po:man-hu cmake:build; do
  guess=${pair%%:*}
  meant=${pair#*:}
  status=0
  out=$("$make" -s -C "$root/copy" "$guess" 2>&1) || status=$?
  [ "$status" -eq 2 ] || fail "make $guess: status $status, expected 2: $out"
  case $out in
    *"did you mean make $meant?"*) ;;
    *) fail "make $guess does not name make $meant: $out" ;;
  esac
done

# A PATH with every command of today's PATH but the ones named.
without() {
  bin=$root/bin-$1
  if [ -d "$bin" ]; then
    echo "$bin"
    return
  fi
  mkdir "$bin"
  old_ifs=$IFS
  IFS=:
  for dir in $PATH; do
    IFS=$old_ifs
    for f in "$dir"/*; do
      name=${f##*/}
      for hidden in "$@"; do
        [ "$name" != "$hidden" ] || continue 2
      done
      [ -e "$bin/$name" ] || [ ! -x "$f" ] || ln -s "$f" "$bin/$name"
    done
  done
  IFS=$old_ifs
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
fuzz build-fuzz clang++ clang
test-windows build-windows x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
CASES
# Each test target runs the tests of its own build folder, and fails when
# they fail. cmake, ctest and clang++ are stand-ins that say where they ran.
stubs=$root/stubs
mkdir "$stubs" "$root/suites"
cp "$src/Makefile" "$root/suites/"
for tool in cmake ctest clang++; do
  cat >"$stubs/$tool" <<EOF
#!/bin/sh
echo "$tool in \${PWD##*/}: \$*" >>"$root/calls"
[ "$tool" != ctest ] || exit "\${CTEST_STATUS:-0}"
EOF
  chmod +x "$stubs/$tool"
done
while read -r target folder; do
  : >"$root/calls"
  PATH=$stubs:$PATH "$make" -s -C "$root/suites" JOBS=3 "$target" >"$root/log" 2>&1 ||
    fail "make $target failed with tests that pass: $(cat "$root/log" "$root/calls")"
  grep -qx "ctest in $folder: --output-on-failure --parallel 3" "$root/calls" ||
    fail "make $target ran no tests in $folder: $(cat "$root/calls")"
  grep -q "^cmake in suites: --log-level=WARNING -S \. -B $folder -DCMAKE_BUILD_TYPE=" "$root/calls" &&
    grep -qx "cmake in suites: --build $folder --parallel 3" "$root/calls" ||
    fail "make $target did not configure and build $folder: $(cat "$root/calls")"
  [ -f "$root/suites/$folder/.made-by-make" ] || fail "make $target did not mark $folder as its own"
  ! CTEST_STATUS=8 PATH=$stubs:$PATH "$make" -s -C "$root/suites" JOBS=3 "$target" >"$root/log" 2>&1 ||
    fail "make $target succeeded with a failing test"
done <<'CASES'
test build-test
check build-test
test-sanitize build-sanitize
test-libcxx build-libcxx
CASES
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
