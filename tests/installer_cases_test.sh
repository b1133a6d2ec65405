#!/bin/sh
# installer_cases_test.sh SOURCE BUILD
# make install and make uninstall from the build folder BUILD, each space of
# cases enumerated, not sampled:
# - every kind of file (the user's, an installed one edited, a folder, an
#   empty one, a link to the user's file, a dangling link, a FIFO, a socket,
#   a read-only file) at each install path and at each of the installer's
#   working names, under install, install with OVERWRITE=yes and
#   uninstall: status, message, and every user file and link target as it
#   was; nothing ever waits on a FIFO; a refused install leaves no stage;
# - the record damaged each way: each field of each line mangled, its
#   first and last lines, which frame the entries, too, paths
#   that are absolute or leave the prefix, cut short at every length, and
#   empty: install and uninstall stop, naming it, with every file as it was;
# - the modes an install gives, under umask 000, 022 and 077;
# - a run that waits for another says so, once, and takes what it finds
#   once it holds the lock;
# - a folder uninstall cannot remove for another reason than the files in
#   it is named with the reason, and the record is kept;
# - an uninstall that finds no record removes the lock's files a stopped
#   install left, either alone too, and their folder; an install stopped
#   before it makes its folders, whose mark such an uninstall removes,
#   still lists them;
# - without test on PATH neither runs, and says why;
# - README's recipe for an older install's list removes only what is as
#   listed.
# Where CI is set, every install path is tried; elsewhere two of them.
set -eu
src=$1
build=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
unset MAKEFLAGS MAKELEVEL MFLAGS DESTDIR PREFIX OVERWRITE BUILD CDPATH
p=$root/p
log=$root/log

fail() {
  echo "$@"
  exit 1
}
# make with the values, the build folder taken as built: -o build.
mk() { make -s -o build -C "$src" BUILD="$build" PREFIX="$p" "$@" >"$log" 2>&1; }
ok() { mk "$@" || fail "make $* failed: $(cat "$log")"; }
refused() { ! mk "$@" || fail "make $* succeeded: $(cat "$log")"; }
says() { grep -Fq -- "$1" "$log" || fail "$2: $(cat "$log")"; }
# no_stage WHAT: the refused install WHAT left no stage in the build folder.
no_stage() {
  [ -z "$(ls -A "$build/install-stage" 2>/dev/null)" ] ||
    fail "$1 left its stage: $(ls -A "$build/install-stage")"
}
# Each file under $1 with its type, mode, owner and name; sizes and times
# vary with the lock's token.
listing() { [ ! -e "$1" ] || (cd "$1" && find . -exec ls -ld {} + | awk '{ $2 = $5 = $6 = $7 = $8 = ""; print }' | LC_ALL=C sort); }
record=$p/share/jaratok/installed.txt

# A user's file, and what an install leaves, to compare with.
echo "the user's" >"$root/users"
ok install
installed=$(listing "$p")
cp "$p/bin/jaratok" "$root/jaratok.installed"
ok uninstall
[ ! -e "$p" ] || fail "uninstall left $(listing "$p")"

# Puts a file of kind $1 at path $2.
place() {
  case $1 in
    users) echo "the user's own" >"$2" ;;
    edited) cp "$root/jaratok.installed" "$2" && printf '\nedited\n' >>"$2" ;;
    folder) mkdir "$2" && echo "the user's" >"$2/inside" ;;
    emptyfolder) mkdir "$2" ;;
    link) ln -s "$root/users" "$2" ;;
    dangling) ln -s "$root/nowhere" "$2" ;;
    fifo) mkfifo "$2" ;;
    socket) python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$2" ;;
    readonly) echo "the user's own" >"$2" && chmod 444 "$2" ;;
  esac
}
# Whether a file of kind $1 is at path $2 as place put it.
intact() {
  case $1 in
    users | readonly) [ -f "$2" ] && [ ! -L "$2" ] && [ "$(cat "$2")" = "the user's own" ] ;;
    edited) [ -f "$2" ] && [ "$(tail -n 1 "$2")" = edited ] ;;
    folder) [ -d "$2" ] && [ "$(cat "$2/inside")" = "the user's" ] ;;
    emptyfolder) [ -d "$2" ] && [ -z "$(ls -A "$2")" ] ;;
    link) [ -L "$2" ] && [ "$(readlink "$2")" = "$root/users" ] ;;
    dangling) [ -L "$2" ] && [ "$(readlink "$2")" = "$root/nowhere" ] ;;
    fifo) [ -p "$2" ] ;;
    socket) [ -S "$2" ] ;;
  esac
}
# Kinds that an install may replace with OVERWRITE=yes: a file, or a link
# (the link, never what it points to).
replaceable() { case $1 in users | edited | link | dangling | readonly) true ;; *) false ;; esac; }
takeaway() { chmod -R u+w "$1" 2>/dev/null || true; rm -rf "$1"; }

kinds="users edited folder emptyfolder link dangling fifo readonly"
if command -v python3 >/dev/null; then
  kinds="$kinds socket"
else
  echo "skipped: sockets, which need python3 to make"
fi
paths="bin/jaratok share/man/man1/jaratok.1.gz"
if [ -n "${CI:-}" ]; then
  paths="bin/jaratok share/doc/jaratok/README.md share/doc/jaratok/copyright \
share/doc/jaratok/changelog.gz share/man/man1/jaratok.1.gz share/man/hu/man1/jaratok.1.gz"
fi

# At an install path, over an install.
for path in $paths; do
  for kind in $kinds; do
    case="$kind at $path"
    ok install
    rm "$p/$path"
    place "$kind" "$p/$path"
    before=$(listing "$p")
    refused install
    says "$p/$path" "the install refused over $case did not name it"
    no_stage "the install refused over $case"
    intact "$kind" "$p/$path" || fail "the install refused over $case changed it"
    [ "$before" = "$(listing "$p")" ] || fail "the install refused over $case wrote: $(listing "$p")"
    if replaceable "$kind"; then
      ok install OVERWRITE=yes
      cmp -s "$p/bin/jaratok" "$root/jaratok.installed" || fail "OVERWRITE=yes over $case installed no program"
      [ "$installed" = "$(listing "$p")" ] || fail "OVERWRITE=yes over $case left $(listing "$p")"
      takeaway "$p/$path"
      place "$kind" "$p/$path"
    else
      refused install OVERWRITE=yes
      says "where a file goes; no install replaces it" "OVERWRITE=yes over $case did not say why it refused"
      says "nothing written; move them out of the way first" "OVERWRITE=yes over $case did not say what to do"
      no_stage "OVERWRITE=yes over $case"
      intact "$kind" "$p/$path" || fail "OVERWRITE=yes over $case changed it"
      [ "$before" = "$(listing "$p")" ] || fail "OVERWRITE=yes over $case wrote: $(listing "$p")"
    fi
    refused uninstall
    says "kept $p/$path" "the uninstall did not name $case"
    intact "$kind" "$p/$path" || fail "the uninstall changed $case"
    [ "$(cat "$root/users")" = "the user's" ] || fail "the uninstall wrote through $case"
    takeaway "$p/$path"
    ok uninstall
    [ ! -e "$p" ] || fail "after $case, uninstall left $(listing "$p")"
  done
done

# At the installer's working names: <path>.jaratok-new it removes, a file
# or a link, whatever it holds; it stops at anything else. The record's and
# the lock's files it never follows nor waits on.
for path in bin/jaratok.jaratok-new share/man/man1/jaratok.1.gz.jaratok-new \
  share/jaratok/installed.txt.new share/jaratok/installed.lock share/jaratok/installed.token; do
  for kind in $kinds; do
    [ "$kind" != edited ] || continue
    case="$kind at $path"
    ok install
    rm -f "$p/$path"
    place "$kind" "$p/$path"
    before=$(listing "$p")
    mine=false
    case $path in *.jaratok-new) ! replaceable "$kind" || mine=true ;; esac
    case $path:$kind in *.new:users | *.new:link | *.new:dangling | *.new:readonly) mine=true ;; esac
    case $path:$kind in *.lock:users | *.lock:readonly | *.token:users | *.token:readonly) mine=true ;; esac
    if $mine; then
      ok install
      [ "$(cat "$root/users")" = "the user's" ] || fail "the install wrote through $case"
      case $path in
        *.jaratok-new | *.new) [ ! -e "$p/$path" ] && [ ! -L "$p/$path" ] || fail "the install left $case" ;;
      esac
      ok uninstall
      [ ! -e "$p" ] || fail "after $case, uninstall left $(listing "$p")"
      ok install
      rm -f "$p/$path"
      place "$kind" "$p/$path"
      case $path in *.lock | *.token) ;; *) ok uninstall ;; esac
      [ "$(cat "$root/users")" = "the user's" ] || fail "the uninstall wrote through $case"
      case $path in *.lock | *.token) ok uninstall ;; esac
      [ ! -e "$p" ] || fail "after $case, the uninstall left $(listing "$p")"
    else
      case $kind in
        folder | emptyfolder) what="a folder" ;;
        link | dangling) what="a link" ;;
        *) what="a FIFO, socket or device" ;;
      esac
      refused install
      says "$p/$path is $what" "the install refused over $case did not name it and say what it is"
      intact "$kind" "$p/$path" || fail "the install refused over $case changed it"
      [ "$before" = "$(listing "$p")" ] || fail "the install refused over $case wrote: $(listing "$p")"
      refused install OVERWRITE=yes
      intact "$kind" "$p/$path" || fail "OVERWRITE=yes over $case changed it"
      refused uninstall
      says "$p/$path" "the uninstall did not name $case"
      intact "$kind" "$p/$path" || fail "the uninstall changed $case"
      [ "$(cat "$root/users")" = "the user's" ] || fail "a run wrote through $case"
      takeaway "$p/$path"
      ok uninstall
      [ ! -e "$p" ] || fail "after $case, uninstall left $(listing "$p")"
    fi
  done
done

# The record damaged: each way stops install and uninstall, which name the
# line, and leave the record and every file as they were.
ok install
cp "$record" "$root/record.good"
sum=$(sed -n 's/^F \([0-9a-f]*\) bin\/jaratok$/\1/p' "$record")
short=$(printf '%s' "$sum" | cut -c 1-63)
upper=$(printf '%s' "$sum" | tr a-f A-F)
# stops NAME: install and uninstall over the record as it is now stop,
# saying it is damaged, and change nothing.
stops() {
  before=$(listing "$p")
  for action in uninstall install "install OVERWRITE=yes"; do
    # shellcheck disable=SC2086
    refused $action
    says "is damaged at line" "$action over a record with $1 did not say it is damaged"
    ! grep -q "CMake Error" "$log" || fail "$action over a record with $1 went on: $(cat "$log")"
    [ "$before" = "$(listing "$p")" ] || fail "$action over a record with $1 changed $(listing "$p")"
  done
  if cmp -s "$record" "$root/record.good"; then fail "the record was not damaged: $1"; fi
}
while IFS='|' read -r name line; do
  line=$(printf '%s' "$line" | sed "s/SUM/$sum/; s/SHORT/$short/; s/UPPER/$upper/")
  # The damaged line in place of the program's, the count kept right.
  awk -v l="$line" '/ bin\/jaratok$/ { print l; next } { print }' "$root/record.good" >"$record"
  stops "$name"
done <<'CASES'
no type|SUM bin/jaratok
another type|X SUM bin/jaratok
no blank after the type|FSUM bin/jaratok
a short checksum|F SHORT bin/jaratok
an upper-case checksum|F UPPER bin/jaratok
no blank after the checksum|F SUMbin/jaratok
no path|F SUM 
a path that climbs out|F SUM ../victim
a path that climbs out inside|F SUM bin/../../victim
an absolute path|F SUM /tmp/victim
a path with an empty part|F SUM bin//jaratok
a folder that climbs out|D bin/../..
an absolute folder|D /tmp
a folder with no path|D 
an empty line|
CASES
# The lines that frame the entries damaged: the first, which names the
# record's form, and the last, which counts the entries.
count=$(sed -n 's/^E \([0-9]*\)$/\1/p' "$root/record.good")
while IFS='|' read -r name first last; do
  last=$(printf '%s' "$last" | sed "s/MORE/$((count + 1))/; s/LESS/$((count - 1))/; s/COUNT/$count/")
  awk -v f="$first" -v l="$last" 'NR == 1 { print f; next } /^E / { print l; next } { print }' \
    "$root/record.good" >"$record"
  stops "$name"
done <<'CASES'
another form|V 3|E COUNT
no blank in the form|V2|E COUNT
a count too high|V 2|E MORE
a count too low|V 2|E LESS
no count|V 2|E 
a count with more after it|V 2|E COUNT 1
CASES
# A record cut short: at the end of each line, where nothing but the count
# is left to tell, a byte before and after it, and within the line. Each
# stops both, and leaves the record as it is.
for n in $(awk '{ at += length($0) + 1; print at - length($0) / 2; print at - 1; print at; print at + 1 }' \
  "$root/record.good" | cut -d . -f 1 | sort -nu); do
  [ "$n" -gt 0 ] && [ "$n" -lt "$(wc -c <"$root/record.good")" ] || continue
  head -c "$n" "$root/record.good" >"$record"
  cp "$record" "$root/record.cut"
  for action in uninstall install; do
    ! mk $action || fail "$action over the record cut to $n bytes succeeded: $(cat "$log")"
    grep -Eq "is damaged at line|is cut short" "$log" || fail "$action over the record cut to $n bytes says: $(cat "$log")"
    cmp -s "$record" "$root/record.cut" || fail "$action changed the record cut to $n bytes"
  done
done
: >"$record"
refused uninstall
says "is empty" "an empty record was not called empty"
cp "$root/record.good" "$record"
ok uninstall
[ ! -e "$p" ] || fail "after the damaged records, uninstall left $(listing "$p")"

# Modes are those of install -d and dpkg whatever the umask.
expected=$(printf '%s\n' "$installed" | awk '{ print $1, $NF }')
for mask in 000 022 077; do
  (umask $mask && mk install) || fail "make install under umask $mask failed: $(cat "$log")"
  modes=$(listing "$p" | awk '{ print $1, $NF }')
  [ "$modes" = "$expected" ] || fail "under umask $mask the modes are: $modes"
  [ -z "$(listing "$p" | awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/')" ] ||
    fail "under umask $mask the modes are: $modes"
  ok uninstall
done
[ ! -e "$p" ] || fail "uninstall left $(listing "$p")"

# A run that waits for another says so, once.
cat >"$root/hold.cmake" <<'EOF'
file(LOCK "$ENV{LOCKFILE}" GUARD PROCESS)
file(WRITE "$ENV{HELD}.taken" "")
execute_process(COMMAND sh -c "while [ -e \"$1\" ]; do sleep 0.05; done" sh "$ENV{HELD}")
EOF
# Holds the prefix's lock and starts an uninstall, which waits for it:
# $holder and $waiting once that uninstall says so.
hold_and_uninstall() {
  rm -f "$root/held.taken"
  : >"$root/held"
  LOCKFILE=$p/share/jaratok/installed.lock HELD=$root/held cmake -P "$root/hold.cmake" &
  holder=$!
  while [ ! -e "$root/held.taken" ]; do sleep 0.05; done
  mk uninstall &
  waiting=$!
  tries=0
  while ! grep -q "waiting" "$log" 2>/dev/null && [ $tries -lt 2400 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
}
ok install
hold_and_uninstall
rm "$root/held"
wait $holder
wait $waiting || fail "the uninstall that waited failed: $(cat "$log")"
[ "$(grep -c "^uninstall: waiting for another install or uninstall in $p$" "$log")" -eq 1 ] ||
  fail "the uninstall that waited did not say so once: $(cat "$log")"
[ ! -e "$p" ] || fail "the uninstall that waited left $(listing "$p")"
# It takes what it finds once it holds the lock: here the lock's files a
# stopped install left, and the prefix marked as that install's while the
# uninstall waited.
mkdir -p "$p/share/jaratok"
: >"$p/share/jaratok/installed.lock"
echo "1 2 token" >"$p/share/jaratok/installed.token"
hold_and_uninstall
mkdir "$p.jaratok-made"
rm "$root/held"
wait $holder
! wait $waiting || fail "an uninstall with no record succeeded: $(cat "$log")"
[ ! -e "$p" ] && [ ! -e "$p.jaratok-made" ] ||
  fail "an uninstall left what was marked while it waited: $(listing "$root")"

# An install stopped after it took the lock and before its first record
# leaves the lock's files, or the lock file alone, before its token is
# written: the next uninstall says nothing is installed, and removes them
# and their folder, the installs' own; the token alone too.
for files in "installed.lock installed.token" installed.lock installed.token; do
  mkdir -p "$p/share/jaratok"
  for file in $files; do echo "1 2 token" >"$p/share/jaratok/$file"; done
  refused uninstall
  says "nothing installed in $p" "an uninstall with no record did not say nothing is installed"
  says "-- Removed: $p/share/jaratok/" "an uninstall with no record and $files did not name what it removed"
  [ ! -e "$p/share/jaratok" ] && [ -d "$p/share" ] ||
    fail "an uninstall with no record left $files, or took more: $(listing "$p")"
  rm -r "$p"
done
# The installs' own folder, left empty by a run before the marks, is the
# installs' to remove; the user's empty folder the prefix is in is not,
# and an install refused says nothing of the folders it made and removed.
mkdir -p "$root/up/empty/p/share/jaratok" "$root/up/empty/p/bin"
echo "the user's" >"$root/up/empty/p/bin/jaratok"
! mk PREFIX="$root/up/empty/p" install || fail "an install over the user's file succeeded"
! grep -q "^-- " "$log" || fail "a refused install said more: $(cat "$log")"
rm "$root/up/empty/p/bin/jaratok"
rmdir "$root/up/empty/p/bin"
[ ! -e "$root/up/empty/p/share/jaratok" ] || fail "a refused install left the installs' empty folder"
mkdir "$root/up/empty/p/share/jaratok"
mk PREFIX="$root/up/empty/p" install || fail "make install failed: $(cat "$log")"
mk PREFIX="$root/up/empty/p" uninstall || fail "make uninstall failed: $(cat "$log")"
[ "$(cd "$root/up" && find . | LC_ALL=C sort | tr '\n' ' ')" = ". ./empty ./empty/p ./empty/p/share " ] ||
  fail "install and uninstall left, or took: $(listing "$root/up")"
rm -r "$root/up/empty/p"
mk PREFIX="$root/up/empty/p" install || fail "make install failed: $(cat "$log")"
mk PREFIX="$root/up/empty/p" uninstall || fail "make uninstall failed: $(cat "$log")"
[ -d "$root/up/empty" ] && [ -z "$(ls -A "$root/up/empty")" ] ||
  fail "install and uninstall left, or took, in the user's empty folder: $(listing "$root/up")"
rm -r "$root/up"

# An install refused for a FIFO where a file goes, in a prefix with no
# record, leaves the prefix as it found it: no lock's files, no folder of
# the record's.
mkdir -p "$p/bin"
mkfifo "$p/bin/jaratok"
before=$(listing "$p")
refused install
says "$p/bin/jaratok is a FIFO, socket or device" "the install refused over a FIFO did not say why"
[ "$before" = "$(listing "$p")" ] || fail "an install refused over a FIFO left $(listing "$p")"
rm -r "$p"

# An uninstall that finds no record takes no lock; one that runs while an
# install has marked the folders it is about to make, and has not made
# them yet, removes that mark. The install, stopped there while the
# uninstall runs, still lists the folders it makes: the next uninstall
# removes them all.
if command -v strace >/dev/null && command -v pkill >/dev/null && strace -o /dev/null true 2>/dev/null; then
  JARATOK_ACTION=install JARATOK_BUILD="$build" JARATOK_PREFIX="$p" \
    strace -o "$root/trace" -e trace=mkdir -e inject=mkdir:signal=STOP:when=1 \
    cmake -P "$src/packaging/install.cmake" >"$root/install.log" 2>&1 3>"$root/status" &
  tracer=$!
  # strace says so once the install has stopped, at its first mkdir.
  until grep -q "stopped by SIGSTOP" "$root/trace" 2>/dev/null; do
    kill -0 "$tracer" 2>/dev/null || fail "the install to stop ended first: $(cat "$root/install.log")"
    sleep 0.01
  done
  [ -d "$p.jaratok-made" ] && [ ! -e "$p" ] || fail "the install stopped elsewhere: $(listing "$root")"
  refused uninstall
  [ ! -e "$p.jaratok-made" ] || fail "the uninstall with no record kept the install's mark"
  pkill -CONT -P "$tracer"
  wait "$tracer" || fail "the install let go failed: $(cat "$root/install.log")"
  [ ! -s "$root/status" ] || fail "the install let go failed: $(cat "$root/install.log")"
  ok uninstall
  [ ! -e "$p" ] || fail "an install whose mark another run removed did not list its folders: $(listing "$p")"
  rm "$root/trace" "$root/install.log" "$root/status"
else
  echo "skipped: no strace and pkill to stop an install before it makes its folders"
fi

# A folder rmdir cannot remove, not for the files in it: here rmdir is not
# on PATH. Each is named with the reason (a folder holding one of them,
# with that), the uninstall fails, and the record keeps them for the next.
# tools FOLDER TOOL...: a folder for PATH with these tools alone.
tools() {
  mkdir "$1"
  into=$1
  shift
  for tool in "$@"; do
    old_ifs=$IFS
    IFS=:
    for dir in $PATH; do
      if [ -x "$dir/$tool" ] && [ ! -e "$into/$tool" ]; then
        ln -s "$dir/$tool" "$into/$tool"
      fi
    done
    IFS=$old_ifs
    [ -e "$into/$tool" ] || fail "no $tool on PATH"
  done
}
# Without test, which tells a file from a FIFO, neither runs, and says why.
ok install
before=$(listing "$p")
tools "$root/notest" sh make cmake ls mkdir rmdir
for action in install uninstall; do
  ! PATH=$root/notest mk $action || fail "an $action without test succeeded: $(cat "$log")"
  says "$action: test cannot be run" "an $action without test did not say why"
  [ "$(grep -vc '^make' "$log")" = 1 ] || fail "an $action without test went on: $(cat "$log")"
  [ "$before" = "$(listing "$p")" ] || fail "an $action without test changed $(listing "$p")"
done
tools "$root/bin" sh make cmake test ls mkdir
! PATH=$root/bin mk uninstall || fail "an uninstall without rmdir succeeded: $(cat "$log")"
says "kept $p/bin/: " "the folder not removed was not named"
! grep -Fq "kept $p/bin/: other files are in it" "$log" || fail "an empty folder was said to hold files: $(cat "$log")"
[ -f "$record" ] || fail "an uninstall that kept folders removed the record"
ok uninstall
[ ! -e "$p" ] || fail "the uninstall after rmdir came back left $(listing "$p")"
# The same where the only folder the install made is the record's own:
# the uninstall fails, naming it; the next removes it, though no record is
# left to say it is the installs'.
mkdir -p "$p/bin" "$p/share/doc/jaratok" "$p/share/man/man1" "$p/share/man/hu/man1"
premade=$(listing "$p")
ok install
! PATH=$root/bin mk uninstall || fail "an uninstall that kept the record's folder succeeded: $(cat "$log")"
says "kept $p/share/jaratok/: " "the record's folder not removed was not named"
refused uninstall
says "nothing installed in $p" "the uninstall after it did not say nothing is installed"
[ "$premade" = "$(listing "$p")" ] || fail "the uninstall after it left $(listing "$p")"
rm -r "$p"

# Where the mark that names the record's folders cannot be made (here
# mkdir is not on PATH), an install writes nothing, and an uninstall keeps
# the record: each names it with the reason, and the next run goes on.
tools "$root/nomkdir" sh make cmake test ls rmdir
mkdir "$p"
! PATH=$root/nomkdir mk install || fail "an install that could not mark its folders succeeded: $(cat "$log")"
says "install: $p/share.jaratok-made, which marks the folders installs make, cannot be made: " \
  "the mark not made was not named"
[ -z "$(ls -A "$p")" ] || fail "an install that could not mark its folders left $(listing "$p")"
ok install
! PATH=$root/nomkdir mk uninstall || fail "an uninstall that could not mark the record's folders succeeded: $(cat "$log")"
says "uninstall: $p/share.jaratok-made, which marks the folders installs make, cannot be made: " \
  "the mark not made was not named"
[ -f "$record" ] || fail "an uninstall that could not mark the record's folders removed the record"
ok uninstall
[ -z "$(ls -A "$p")" ] || fail "the uninstall after it left $(listing "$p")"
rm -r "$p"

# README's recipe for the list an older install left in the build folder
# removes each file still as listed, and names and keeps the rest: one
# changed since, a link to a copy of the listed content, and a file whose
# name holds blanks, listed twice, which goes.
if command -v sha256sum >/dev/null; then
  old=$root/old
  mkdir -p "$old/build" "$old/files"
  echo a >"$old/files/same"
  echo b >"$old/files/changed"
  echo c >"$old/files/copy"
  ln -s "$old/files/copy" "$old/files/link"
  echo d >"$old/files/with  blanks "
  sumof() { sha256sum <"$1" | cut -d ' ' -f 1; }
  {
    echo "F $(sumof "$old/files/same") $old/files/same"
    echo "F $(sumof "$old/files/same") $old/files/changed"
    echo "F $(sumof "$old/files/copy") $old/files/link"
    echo "F $(sumof "$old/files/same") $old/files/with  blanks "
    echo "F $(sumof "$old/files/with  blanks ") $old/files/with  blanks "
    echo "D $old/files"
  } >"$old/build/installed.txt"
  awk '/^in `build\/installed.txt`, each with its checksum/ { found = 1 }
       found && /^    / { print substr($0, 5); started = 1; next }
       started { exit }' "$src/README.md" >"$old/recipe.sh"
  [ -s "$old/recipe.sh" ] || fail "no recipe for build/installed.txt found in README.md"
  (cd "$old" && sh recipe.sh) >"$log" 2>&1 || fail "README's recipe failed: $(cat "$log")"
  [ ! -e "$old/files/same" ] && [ ! -e "$old/files/with  blanks " ] ||
    fail "README's recipe left a file as listed: $(ls "$old/files")"
  [ "$(cat "$old/files/changed")" = b ] && [ -L "$old/files/link" ] && [ "$(cat "$old/files/copy")" = c ] ||
    fail "README's recipe removed a file changed since: $(ls "$old/files")"
  says "kept $old/files/changed" "README's recipe did not name the changed file"
  says "kept $old/files/link" "README's recipe did not name the link"
  [ ! -e "$old/build/installed.txt" ] || fail "README's recipe left the list"
else
  echo "skipped: README's recipe for an older install's list needs sha256sum"
fi

echo "installer_cases_test: all passed"
