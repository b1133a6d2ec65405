# The count written as a user would in awk: the same greeting, trace lines
# (each flushed) and result as jaratok on well-formed data.
BEGIN { print "Hello world!"; fflush() }
{
  key = ($0 == "") ? " " : $1
  if (NR > 1) {
    print key "," prev; fflush()
    if (key != prev) { if (low) db++; low = 0 }
  }
  if ($0 != "" && $4 < int($3 / 2)) low = 1
  prev = key
}
END {
  if (NR > 0) { print prev "," prev; fflush() }
  printf "%d db jaratnal fordul elo\n alacsony kihasznaltsag\n", db
}
