#!/bin/sh
# make install and make uninstall.
#
#     install.sh install BUILD [PREFIX]
#     install.sh uninstall BUILD
#
# install runs cmake --install on the build folder BUILD, to PREFIX if given,
# under $DESTDIR if set, and writes BUILD/installed.txt: each file it put
# there ("F path") and each folder it had to make ("D path"), deepest first,
# as paths on disk, $DESTDIR included. uninstall removes those files, then
# those folders that are empty, and the list. CMake's own
# install_manifest.txt is not used: every install rewrites it, cpack's
# among them, which lists the package's paths there.
set -eu

usage() {
  echo "usage: $0 install BUILD [PREFIX] | $0 uninstall BUILD" >&2
  exit 2
}
[ $# -ge 2 ] || usage
build=$2
list=$build/installed.txt
destdir=${DESTDIR-}

case $1 in
install)
  [ $# -le 3 ] || usage
  prefix=${3-}
  set -- --install "$build"
  [ -z "$prefix" ] || set -- "$@" --prefix "$prefix"
  # A rehearsal under a folder of its own tells which files the install
  # writes, so which folders it makes, before the real one makes them.
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  DESTDIR=$stage cmake "$@" >/dev/null
  # A folder is the install's if it is missing now, or an earlier install
  # from this build folder made it: installing again keeps it listed.
  old=$list
  [ -f "$old" ] || old=/dev/null
  new=$list.new
  : >"$new"
  while IFS= read -r file || [ -n "$file" ]; do
    file=$destdir$file
    dir=$file
    while :; do
      case $dir in */*) dir=${dir%/*} ;; *) break ;; esac
      [ -n "$dir" ] || break
      [ ! -d "$dir" ] || grep -Fqx "D $dir" "$old" || break
      printf 'D %s\n' "$dir" >>"$new"
    done
    printf 'F %s\n' "$file" >>"$new"
  done <"$build/install_manifest.txt"
  cmake "$@"
  # Files before folders, each folder once, the deepest first.
  { grep '^F ' "$new" || true; grep '^D ' "$new" | LC_ALL=C sort -ru; } >"$list"
  rm -f "$new"
  ;;
uninstall)
  [ $# -eq 2 ] || usage
  if [ ! -f "$list" ]; then
    echo "nothing installed from $build: $list is missing" >&2
    exit 1
  fi
  while IFS= read -r line; do
    path=${line#? }
    case $line in
    F*) if [ -e "$path" ] || [ -L "$path" ]; then rm -f -- "$path" && echo "removed $path"; fi ;;
    # A folder that holds anything else stays.
    D*) if rmdir -- "$path" 2>/dev/null; then echo "removed $path/"; fi ;;
    esac
  done <"$list"
  rm -f -- "$list"
  ;;
*) usage ;;
esac
