#!/usr/bin/env bash
# Times jaratok against the I/O floor and an awk script doing the same job,
# on N generated records (default 1,000,000) with standard output to a pipe,
# and measures jaratok's peak memory at N/10 and N records.
#
#     bench/run.sh [N]        (ROUNDS and RUNS set how many timed runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
n=${1:-1000000}
build=$root/build-bench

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

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DJARATOK_BENCH=ON >/dev/null
cmake --build "$build" --parallel "${JOBS:-$(getconf _NPROCESSORS_ONLN)}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The three by names without spaces, whatever the path of the sources:
# hyperfine splits a command at every space.
ln -s "$build/jaratok" jaratok
ln -s "$build/bench/jaratok_floor" floor
cp "$root/bench/jaratok.awk" .
jaratok=./jaratok
floor=./floor
awk_cmd="awk -f jaratok.awk Adatok.txt"

python3 "$root/bench/gen.py" "$((n / 10))" > Adatok.txt
small_kib=$(/usr/bin/time -f %M "$jaratok" 2>&1 >/dev/null)

python3 "$root/bench/gen.py" "$n" > Adatok.txt
"$jaratok" > out.jaratok
"$floor" > out.floor
awk -f jaratok.awk Adatok.txt > out.awk
cmp out.jaratok out.floor
cmp out.jaratok out.awk
large_kib=$(/usr/bin/time -f %M "$jaratok" 2>&1 >/dev/null)

# hyperfine runs one command after the other; several short rounds spread
# the machine's drift over all three instead of charging it to one.
for round in $(seq "${ROUNDS:-4}"); do
  hyperfine -N --output=pipe --warmup 1 --runs "${RUNS:-5}" --export-json "times$round.json" \
    -n jaratok "$jaratok" -n floor "$floor" -n awk "$awk_cmd" >/dev/null
done

python3 - "$n" "$small_kib" "$large_kib" <<'PY'
import glob, json, statistics, sys
n, small, large = sys.argv[1:]
times = {}
for name in glob.glob("times*.json"):
    for r in json.load(open(name))["results"]:
        times.setdefault(r["command"], []).extend(r["times"])
res = {cmd: statistics.median(t) for cmd, t in times.items()}
runs = len(times["jaratok"])
print(f"{int(n):,} records, standard output to a pipe, median of {runs} runs each:\n")
print("| program | median (s) | jaratok / this |")
print("|---|---|---|")
for name in ("jaratok", "floor", "awk"):
    print(f"| {name} | {res[name]:.3f} | {res['jaratok'] / res[name]:.2f} |")
print(f"\njaratok peak RSS: {int(n) // 10:,} records {int(small):,} KiB, "
      f"{int(n):,} records {int(large):,} KiB")
PY
