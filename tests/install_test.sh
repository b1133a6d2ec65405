#!/bin/sh
# install_test.sh SOURCE WORK
# make install, twice, to a prefix whose path holds a space, where a folder
# and a file of someone else's already are; make package, which rewrites
# CMake's install_manifest.txt with the package's own paths; make uninstall. The
# prefix must be left as it was, and the package's staged files untouched.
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
prefix="$work/pre fix"
mkdir -p "$prefix/share/doc"
echo other >"$prefix/share/doc/other.txt"
before=$(cd "$prefix" && find . | LC_ALL=C sort)

# Installed twice, as an upgrade does: the folders the first install made are
# still the install's.
for goal in install install package; do
  make -s -C "$src" BUILD="$build" PREFIX="$prefix" "$goal" >"$work/log" 2>&1 || {
    cat "$work/log"
    exit 1
  }
done
test -x "$prefix/bin/jaratok"
grep -q '^/usr/bin/jaratok$' "$build/install_manifest.txt" || {
  echo "make package did not rewrite install_manifest.txt; the test shows nothing"
  exit 1
}
staged=$(cd "$build/_CPack_Packages" && find . -type f | LC_ALL=C sort)
make -s -C "$src" BUILD="$build" uninstall >"$work/log" 2>&1 || {
  cat "$work/log"
  exit 1
}
after=$(cd "$prefix" && find . | LC_ALL=C sort)
if [ "$before" != "$after" ]; then
  echo "the prefix was not left as it was:"
  echo "$after"
  exit 1
fi
if [ "$staged" != "$(cd "$build/_CPack_Packages" && find . -type f | LC_ALL=C sort)" ]; then
  echo "make uninstall removed files it had not installed"
  exit 1
fi
rm -rf "$2"
