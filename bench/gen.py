#!/usr/bin/env python3
"""Writes a realistic Adatok.txt of N records to standard output.

Flights of 1 to 60 records on consecutive dates, seats from common aircraft
sizes, passengers mostly at a high load factor with an occasional poor day,
and the closing empty line.

    gen.py N [SEED]
"""
import random
import sys
from datetime import date, timedelta

SEATS = [50, 70, 76, 100, 120, 144, 150, 174, 180, 186, 189, 220, 236, 290, 350]
AIRLINES = ["W6", "FR", "LH", "OS", "KL", "AF", "BA", "LO", "TK", "U2", "QR", "EK"]


def main():
    n = int(sys.argv[1])
    rnd = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    out = []
    written = 0
    while written < n:
        flight = "%s%d" % (rnd.choice(AIRLINES), rnd.randint(1, 9999))
        seats = rnd.choice(SEATS)
        day = date(2026, 1, 1) + timedelta(days=rnd.randint(0, 300))
        for _ in range(min(rnd.randint(1, 60), n - written)):
            if rnd.random() < 0.03:
                passengers = rnd.randint(0, seats // 2)
            else:
                passengers = int(seats * rnd.uniform(0.55, 1.0))
            out.append("%s %s %d %d\n" % (flight, day.strftime("%Y.%m.%d"), seats, passengers))
            day += timedelta(days=1)
            written += 1
        if len(out) >= 65536:
            sys.stdout.write("".join(out))
            out.clear()
    out.append("\n")
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main()
