#!/usr/bin/env bash
# Times jaratok against two floors of the same job on N generated records
# (default 1,000,000), bench/floor.c, the least the job takes, and
# bench/floor.cpp, the same in C++ with std::string, with standard output to
# each sink a user has: a pipe, a regular file and /dev/null, where the
# writes cost least and the program's own work shows; and an awk script
# doing the same job, to a pipe. Counts the instructions a record of each
# with callgrind where valgrind is installed, and measures jaratok's peak
# memory at N/10 and N records.
#
#     bench/run.sh [N]        (ROUNDS and RUNS set how many timed runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=${1:-1000000}
build=$root/build/bench

# A benchmark changes nothing on the machine it measures: what is missing is
# named, not installed.
missing=
for tool in cmake python3 hyperfine; do
  command -v "$tool" >/dev/null || missing="$missing $tool"
done
[ -x /usr/bin/time ] || missing="$missing time"
if [ -n "$missing" ]; then
  echo "bench/run.sh needs:$missing (on Debian: sudo apt-get install$missing)" >&2
  exit 1
fi

(cd "$root" && cmake --preset bench >/dev/null &&
  cmake --build --preset bench --parallel "${JOBS:-$(getconf _NPROCESSORS_ONLN)}" >/dev/null)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The three by names without spaces, whatever the path of the sources:
# hyperfine splits a command at every space.
ln -s "$build/jaratok" jaratok
ln -s "$build/bench/jaratok_floor" floor
ln -s "$build/bench/jaratok_floor_c" floorc
cp "$root/bench/jaratok.awk" .
jaratok=./jaratok
floor=./floor
floorc=./floorc
awk_cmd="awk -f jaratok.awk Adatok.txt"

python3 "$root/bench/gen.py" "$((n / 10))" > Adatok.txt
small_kib=$(/usr/bin/time -f %M "$jaratok" 2>&1 >/dev/null)

python3 "$root/bench/gen.py" "$n" > Adatok.txt
"$jaratok" > out.jaratok
"$floor" > out.floor
"$floorc" > out.floorc
awk -f jaratok.awk Adatok.txt > out.awk
cmp out.jaratok out.floor
cmp out.jaratok out.floorc
cmp out.jaratok out.awk
large_kib=$(/usr/bin/time -f %M "$jaratok" 2>&1 >/dev/null)

# Instructions are counted, not timed: the same figure on every run, whatever
# else the machine does. At most 100,000 records, as valgrind is slow.
cg_n=$((n < 100000 ? n : 100000))
cg_jaratok=
cg_floor=
cg_floorc=
if command -v valgrind >/dev/null; then
  mkdir cg
  python3 "$root/bench/gen.py" "$cg_n" > cg/Adatok.txt
  count() {
    (cd cg && valgrind --tool=callgrind --callgrind-out-file=/dev/null "../$1" 2>&1 >/dev/null) |
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
  }
  cg_jaratok=$(count "$jaratok")
  cg_floor=$(count "$floor")
  cg_floorc=$(count "$floorc")
fi

# hyperfine runs one command after the other; several short rounds spread
# the machine's drift over all of them instead of charging it to one.
for round in $(seq "${ROUNDS:-4}"); do
  hyperfine -N --output=pipe --warmup 1 --runs "${RUNS:-5}" --export-json "pipe$round.json" \
    -n jaratok "$jaratok" -n floor.c "$floorc" -n floor.cpp "$floor" -n awk "$awk_cmd" >/dev/null
  hyperfine -N --output="$work/sink.file" --warmup 1 --runs "${RUNS:-5}" \
    --export-json "file$round.json" -n jaratok "$jaratok" -n floor.c "$floorc" -n floor.cpp "$floor" \
    >/dev/null
  hyperfine -N --output=null --warmup 1 --runs "${RUNS:-5}" --export-json "null$round.json" \
    -n jaratok "$jaratok" -n floor.c "$floorc" -n floor.cpp "$floor" >/dev/null
done

python3 - "$n" "$small_kib" "$large_kib" "$cg_n" "$cg_jaratok" "$cg_floor" "$cg_floorc" <<'PY'
import glob, json, statistics, sys
n, small, large, cg_n, cg_jaratok, cg_floor, cg_floorc = sys.argv[1:]
def medians(sink):
    times = {}
    for name in glob.glob(sink + "*.json"):
        for r in json.load(open(name))["results"]:
            times.setdefault(r["command"], []).extend(r["times"])
    return {cmd: statistics.median(t) for cmd, t in times.items()}, len(times["jaratok"])
print(f"{int(n):,} records, median of each program's runs:\n")
print("| standard output | jaratok (s) | floor.c (s) | jaratok / floor.c "
      "| floor.cpp (s) | jaratok / floor.cpp |")
print("|---|---|---|---|---|---|")
for sink, label in (("pipe", "a pipe"), ("file", "a regular file"), ("null", "/dev/null")):
    res, runs = medians(sink)
    print(f"| {label} | {res['jaratok']:.3f} | {res['floor.c']:.3f} | "
          f"{res['jaratok'] / res['floor.c']:.2f} | {res['floor.cpp']:.3f} | "
          f"{res['jaratok'] / res['floor.cpp']:.2f} |")
res, runs = medians("pipe")
print(f"\nTo a pipe, {runs} runs each:\n")
print("| program | median (s) | jaratok / this |")
print("|---|---|---|")
for name in ("jaratok", "floor.c", "floor.cpp", "awk"):
    print(f"| {name} | {res[name]:.3f} | {res['jaratok'] / res[name]:.2f} |")
if cg_jaratok and cg_floor and cg_floorc:
    j, f, c, k = int(cg_jaratok), int(cg_floor), int(cg_floorc), int(cg_n)
    print(f"\nInstructions a record (callgrind, {k:,} records): jaratok {j / k:.0f}, "
          f"floor.c {c / k:.0f}, floor.cpp {f / k:.0f}; jaratok / floor.c {j / c:.2f}, "
          f"jaratok / floor.cpp {j / f:.2f}")
else:
    print("\nInstructions a record: not counted, valgrind is not installed")
print(f"\njaratok peak RSS: {int(n) // 10:,} records {int(small):,} KiB, "
      f"{int(n):,} records {int(large):,} KiB")
PY
