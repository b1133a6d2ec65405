#!/bin/sh
# make install and make uninstall.
#
#     install.sh install BUILD [PREFIX]
#     install.sh uninstall BUILD
#
# BUILD/installed.txt lists what the installs from the build folder BUILD
# wrote: "F <checksum> <path>" for each file and "D <path>" for each folder
# one of them had to make, as paths on disk with symbolic links resolved,
# $DESTDIR included. Every install adds to it.
#
# install runs cmake --install on BUILD, to PREFIX if given, under $DESTDIR
# if set. A rehearsal under a folder of its own tells first which files it
# writes; if one of them exists already and no listed install wrote it, as
# it is now, nothing is written, unless OVERWRITE=yes.
#
# uninstall removes each listed file whose content is still the installed
# one, then each listed folder left empty. What it cannot remove, or keeps
# because it has changed or holds other files, it names, keeps listed, and
# exits with status 1; the list goes once everything in it is gone.
#
# CMake's own install_manifest.txt is not the list: every install rewrites
# it, cpack's among them, which lists the package's paths there.
set -eu

usage() {
  echo "usage: $0 install BUILD [PREFIX] | $0 uninstall BUILD" >&2
  exit 2
}
[ $# -ge 2 ] || usage
build=$2
list=$build/installed.txt
destdir=${DESTDIR-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The checksum of file $1.
checksum() {
  if command -v sha256sum >/dev/null; then
    sha256sum <"$1" | cut -d ' ' -f 1
  elif command -v shasum >/dev/null; then
    shasum -a 256 <"$1" | cut -d ' ' -f 1
  else
    cksum <"$1" | tr ' ' -
  fi
}

# The path of $1, whose folder exists, with symbolic links resolved.
physical() {
  set -- "$(cd -P -- "$(dirname -- "$1")" && pwd -P)" "$(basename -- "$1")"
  case $1 in /) printf '/%s\n' "$2" ;; *) printf '%s/%s\n' "$1" "$2" ;; esac
}

# Whether $1 exists, as the file an install listed in $list wrote, unchanged.
listed() {
  [ -f "$list" ] && [ -f "$1" ] && [ ! -L "$1" ] || return 1
  grep -Fqx "F $(checksum "$1") $(physical "$1")" "$list"
}

case $1 in
install)
  [ $# -le 3 ] || usage
  prefix=${3-}
  set -- --install "$build"
  [ -z "$prefix" ] || set -- "$@" --prefix "$prefix"
  DESTDIR=$work/stage cmake "$@" >/dev/null
  # The files it writes, and where one of them is already, whether it may.
  : >"$work/targets"
  refused=
  while IFS= read -r file || [ -n "$file" ]; do
    target=$destdir$file
    printf '%s\n' "$target" >>"$work/targets"
    if { [ -e "$target" ] || [ -L "$target" ]; } && ! listed "$target"; then
      echo "install: $target exists, and no install from $build wrote it" >&2
      refused=yes
    fi
  done <"$build/install_manifest.txt"
  if [ -n "$refused" ] && [ "${OVERWRITE-}" != yes ]; then
    echo "install: nothing written; make install OVERWRITE=yes replaces them, and make uninstall then removes them" >&2
    exit 1
  fi
  # The folders it makes: those on the way to a file that are missing now.
  : >"$work/dirs"
  while IFS= read -r dir; do
    while :; do
      case $dir in */*) dir=${dir%/*} ;; *) break ;; esac
      [ -n "$dir" ] && [ ! -d "$dir" ] || break
      printf '%s\n' "$dir" >>"$work/dirs"
    done
  done <"$work/targets"
  status=0
  cmake "$@" || status=$?
  # Whatever it wrote is listed, also when it failed on the way.
  : >"$work/new"
  while IFS= read -r dir; do
    [ ! -d "$dir" ] || printf 'D %s\n' "$(cd -P -- "$dir" && pwd -P)" >>"$work/new"
  done <"$work/dirs"
  while IFS= read -r target; do
    [ ! -f "$target" ] || printf 'F %s %s\n' "$(checksum "$target")" "$(physical "$target")" >>"$work/new"
  done <"$work/targets"
  # An earlier entry for a path gives way to the new one.
  sed 's/^D //; s/^F [^ ]* //' "$work/new" >"$work/paths"
  : >"$work/old"
  if [ -f "$list" ]; then
    while IFS= read -r line; do
      path=${line#D }
      case $line in F*) path=${line#F * } ;; esac
      grep -Fqx -- "$path" "$work/paths" || printf '%s\n' "$line" >>"$work/old"
    done <"$list"
  fi
  # Files before folders, each folder once, the deepest first.
  cat "$work/old" "$work/new" >"$work/all"
  { grep '^F ' "$work/all" || true; grep '^D ' "$work/all" | LC_ALL=C sort -ru; } >"$work/list"
  [ ! -s "$work/list" ] || cp "$work/list" "$list"
  exit "$status"
  ;;
uninstall)
  [ $# -eq 2 ] || usage
  if [ ! -f "$list" ]; then
    echo "nothing installed from $build: $list is missing" >&2
    exit 1
  fi
  : >"$work/left"
  while IFS= read -r line; do
    case $line in
    F*)
      path=${line#F * }
      if [ ! -e "$path" ] && [ ! -L "$path" ]; then continue; fi
      if [ -L "$path" ] || [ ! -f "$path" ] || [ "F $(checksum "$path") $path" != "$line" ]; then
        echo "kept $path: it has changed since it was installed" >&2
      elif rm -f -- "$path"; then
        echo "removed $path"
        continue
      fi # rm has said why it could not
      ;;
    D*)
      path=${line#D }
      [ -d "$path" ] || continue
      if rmdir -- "$path" 2>/dev/null; then
        echo "removed $path/"
        continue
      fi
      echo "kept $path/: it is not empty, or cannot be removed" >&2
      ;;
    esac
    printf '%s\n' "$line" >>"$work/left"
  done <"$list"
  if [ -s "$work/left" ]; then
    cp "$work/left" "$list"
    echo "uninstall: what is kept stays listed in $list" >&2
    exit 1
  fi
  rm -f -- "$list"
  ;;
*) usage ;;
esac
