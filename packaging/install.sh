#!/bin/sh
# make install and make uninstall.
#
#     install.sh install BUILD [PREFIX]
#     install.sh uninstall BUILD
#
# BUILD/installed.txt lists what the installs from the build folder BUILD
# wrote: "F <checksum> <path>" for each file, "P <path>" for a file an
# install was about to write when it stopped, and "D <path>" for each folder
# one of them had to make, as paths on disk with symbolic links resolved,
# $DESTDIR included. Every install adds to it.
#
# install runs cmake --install on BUILD, to PREFIX if given, under $DESTDIR
# if set. A rehearsal under a folder of its own tells first which files it
# writes; if one of them exists already and no listed install wrote it, as
# it is now, nothing is written, unless OVERWRITE=yes. Each file and folder
# is listed, as pending, before it is written, so that an install stopped
# at any point, even by SIGKILL, leaves nothing its list does not name; a
# later install takes a pending file as its own, and uninstall removes it.
#
# uninstall removes each listed file whose content is still the installed
# one, and each pending one, then each listed folder left empty. What it
# cannot remove, or keeps because it has changed or holds other files, it
# names, keeps listed, and exits with status 1; the list goes once
# everything in it is gone.
#
# Runs at the same time from one build folder take turns: each holds a lock
# on the build folder's list while it runs. Working files go to
# BUILD/install-work, which the next run clears, not to the system's
# temporary folder.
#
# Paths are data: they may hold any character but a newline, which the list
# cannot hold, and a backslash, which cmake takes for an escape.
set -eu

usage() {
  echo "usage: $0 install BUILD [PREFIX] | $0 uninstall BUILD" >&2
  exit 2
}
[ $# -ge 2 ] || usage
command=$1
build=$2
prefix=${3-}
destdir=${DESTDIR-}
list=$build/installed.txt

# Refuses, before anything is written, a path the list or cmake cannot take.
takes() { # name value
  case $2 in
  *'
'*) reason="a newline, which the list of installed files cannot hold" ;;
  *\\*) reason="a backslash, which cmake takes for an escape" ;;
  *) return 0 ;;
  esac
  echo "$command: $1 holds $reason; nothing done" >&2
  exit 1
}
takes BUILD "$build"
takes PREFIX "$prefix"
takes DESTDIR "$destdir"
if [ ! -d "$build" ]; then
  echo "$command: $build is no build folder" >&2
  exit 1
fi

# One run at a time from a build folder: flock(1) where util-linux has it,
# else a folder, which mkdir makes for one run only, with the holder's
# process number, so that a holder killed on the way is seen to be gone.
lock=$build/installed.lock
held=
unlock() {
  [ -z "$held" ] || rm -rf -- "$lock.d"
}
if command -v flock >/dev/null; then
  exec 9>"$lock"
  flock 9
else
  until mkdir -- "$lock.d" 2>/dev/null; do
    holder=$(cat -- "$lock.d/pid" 2>/dev/null || true)
    if [ -n "$holder" ] && ! kill -0 "$holder" 2>/dev/null; then
      rm -rf -- "$lock.d"
    else
      sleep 1
    fi
  done
  held=yes
  echo $$ >"$lock.d/pid"
fi
# No other run is going on: what an earlier run left, stopped on the way,
# goes.
rm -rf -- "$build/install-work"
work=$build/install-work/$$
mkdir -p -- "$work"
trap 'rm -rf -- "$build/install-work"; unlock' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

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

# The path of $1 on disk: the deepest folder on its way that exists, with
# symbolic links resolved, then the rest as it is.
physical() {
  set -- "$(dirname -- "$1")" "$(basename -- "$1")"
  while [ ! -d "$1" ]; do
    set -- "$(dirname -- "$1")" "$(basename -- "$1")/$2"
  done
  set -- "$(cd -P -- "$1" && pwd -P)" "$2"
  case $1 in /) printf '/%s\n' "$2" ;; *) printf '%s/%s\n' "$1" "$2" ;; esac
}

# Whether the file at $1, a path on disk, is a listed install's own: one
# pending, or one written and unchanged since.
ours() {
  [ -f "$list" ] || return 1
  grep -Fqx -- "P $1" "$list" && return 0
  [ -f "$1" ] && [ ! -L "$1" ] && grep -Fqx -- "F $(checksum "$1") $1" "$list"
}

# Writes the entries in $1 as the list, files before folders, each folder
# once and the deepest first, or removes the list if there are none. The
# new list replaces the old one whole, so that a reader never sees it half
# written.
keep() {
  { grep '^[FP] ' "$1" || true; grep '^D ' "$1" | LC_ALL=C sort -ru; } >"$work/list"
  if [ -s "$work/list" ]; then
    mv -f -- "$work/list" "$list"
  else
    rm -f -- "$list"
  fi
}

case $command in
install)
  [ $# -le 3 ] || usage
  # A relative prefix is one under the current folder, as cmake would take
  # it from here.
  case $prefix in /* | '') ;; *) prefix=$PWD/$prefix ;; esac
  set -- --install "$build"
  [ -z "$prefix" ] || set -- "$@" --prefix "$prefix"
  DESTDIR=$work/stage cmake "$@" >/dev/null
  # The files it writes, as the install names them and as paths on disk,
  # and where one of them is already, whether it may.
  : >"$work/targets"
  : >"$work/paths"
  refused=
  (cd "$work/stage" && find . ! -type d) | sed 's/^\.//' >"$work/staged"
  while IFS= read -r file; do
    target=$destdir$file
    path=$(physical "$target")
    printf '%s\n' "$target" >>"$work/targets"
    printf '%s\n' "$path" >>"$work/paths"
    if { [ -e "$path" ] || [ -L "$path" ]; } && ! ours "$path"; then
      echo "install: $target exists, and no install from $build wrote it" >&2
      refused=yes
    fi
  done <"$work/staged"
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
      physical "$dir" >>"$work/dirs"
    done
  done <"$work/targets"
  # Listed before they are written: each file as pending, each folder. An
  # earlier entry for a path gives way to the new one.
  { sed 's/^/P /' "$work/paths"; sed 's/^/D /' "$work/dirs"; } >"$work/new"
  cat "$work/paths" "$work/dirs" >"$work/mine"
  : >"$work/all"
  if [ -f "$list" ]; then
    while IFS= read -r line; do
      case $line in F*) path=${line#F * } ;; *) path=${line#? } ;; esac
      grep -Fqx -- "$path" "$work/mine" || printf '%s\n' "$line" >>"$work/all"
    done <"$list"
  fi
  cat "$work/new" >>"$work/all"
  keep "$work/all"
  status=0
  cmake "$@" || status=$?
  # Each file written gets its checksum; what was not written is not listed.
  : >"$work/all"
  while IFS= read -r line; do
    case $line in
    P*)
      path=${line#P }
      if grep -Fqx -- "$path" "$work/paths"; then
        [ ! -f "$path" ] || [ -L "$path" ] || printf 'F %s %s\n' "$(checksum "$path")" "$path" >>"$work/all"
        continue
      fi
      ;;
    D*)
      path=${line#D }
      if grep -Fqx -- "$path" "$work/dirs"; then
        [ ! -d "$path" ] || printf '%s\n' "$line" >>"$work/all"
        continue
      fi
      ;;
    esac
    printf '%s\n' "$line" >>"$work/all"
  done <"$list"
  keep "$work/all"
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
    F* | P*)
      path=${line#? }
      case $line in F*) path=${line#F * } ;; esac
      if [ ! -e "$path" ] && [ ! -L "$path" ]; then continue; fi
      if [ -d "$path" ] && [ ! -L "$path" ]; then
        echo "kept $path: it is a folder now" >&2
      elif [ "${line%% *}" = F ] && { [ -L "$path" ] || [ ! -f "$path" ] ||
        [ "F $(checksum "$path") $path" != "$line" ]; }; then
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
  keep "$work/left"
  if [ -f "$list" ]; then
    echo "uninstall: what is kept stays listed in $list" >&2
    exit 1
  fi
  ;;
*) usage ;;
esac
