#!/usr/bin/env bash
# Measures jaratok's peak resident memory on lines far longer than a read
# block, and checks it against what the line rules need:
#  - a line whose last 200 MiB come after the fourth field, bytes the rules
#    ignore: under 16 MiB;
#  - two lines of the same flight, each with a 200 MiB flight number, so that
#    both the flight under evaluation and the record just read hold one:
#    under 2.2 times the flight number's size.
#
#     bench/memory.sh        (needs GNU time at /usr/bin/time)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench

(cd "$root" && cmake --preset bench >/dev/null &&
  cmake --build --preset bench --parallel "${JOBS:-$(getconf _NPROCESSORS_ONLN)}" --target jaratok >/dev/null)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

size=$((200 << 20))
run() {  # prints jaratok's peak RSS in KiB on the Adatok.txt made here
  /usr/bin/time -f %M "$build/jaratok" 2>&1 >/dev/null
}
check() {  # name, measured KiB, limit KiB
  if (($2 < $3)); then verdict=ok; else verdict=OVER; fi
  printf '%-28s peak %8d KiB  limit %8d KiB  %s\n' "$1" "$2" "$3" "$verdict"
  [ "$verdict" = ok ]
}

{ printf 'A 1 100 40 '; head -c "$size" /dev/zero | tr '\0' x; printf '\n\n'; } > Adatok.txt
tail_kib=$(run)

{
  for date in 1 2; do
    head -c "$size" /dev/zero | tr '\0' F
    printf ' %s 100 40\n' "$date"
  done
  printf '\n'
} > Adatok.txt
key_kib=$(run)

status=0
check "200 MiB after the fields" "$tail_kib" $((16 << 10)) || status=1
check "200 MiB flight number" "$key_kib" $((size / 1024 * 22 / 10)) || status=1
exit $status
