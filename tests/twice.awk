# Reads compile_commands.json and fails, naming them, on compile lines that
# pass one option twice, that lack an option of want (the build flags the
# build was asked to use), or that ask for GNU's dialect of C++, not the
# standard. Options that take the next word as their
# value (-o, -c, -isystem, ...) and the words that are no options are not
# counted.
BEGIN { nwant = split(want, wanted, " ") }
/"command":/ {
  lines++
  split($0, w, " ")
  delete seen
  for (i = 1; i in w; i++) {
    if (w[i] ~ /^-(o|c|isystem|I|include|MF|MT|MQ|x)$/) { i++; continue }
    if (w[i] !~ /^-/) continue
    if (w[i] ~ /^-std=gnu/) { print "GNU's dialect: " w[i] " in " $0; bad = 1 }
    if (seen[w[i]]++ == 1) { print "passed twice: " w[i] " in " $0; bad = 1 }
  }
  for (i = 1; i <= nwant; i++)
    if (!(wanted[i] in seen)) { print "lacks " wanted[i] ": " $0; bad = 1 }
}
END {
  if (!bad) print "twice.awk: " lines " compile lines, none passing an option twice or lacking one asked for"
  exit bad
}
