# Tidies the page po4a writes so that mandoc -Tlint finds nothing in it: no
# trailing blanks, a date mandoc can read in .TH, and text lines no longer
# than 80 as mandoc counts them, which is after it has turned each character
# beyond ASCII into an 8-byte escape such as \[u00E9]. Lines are broken only
# between words of filled text, which groff fills the same. Run with
# LC_ALL=C, so that awk sees bytes.
function hossz(s, n,    i, c, h) {
  h = 0
  for (i = 1; i <= n; i++) {
    c = substr(s, i, 1)
    if (c < "\200") h++
    else if (c >= "\300") h += 8
  }
  return h
}
function out(s,    cut, fej) {
  while (hossz(s, length(s)) > 80 && !nf) {
    cut = length(s)
    while (cut > 1 && (substr(s, cut, 1) != " " || hossz(s, cut - 1) > 80)) cut--
    if (cut <= 1) break
    fej = substr(s, 1, cut - 1)
    sub(/ +$/, "", fej)
    print fej
    s = substr(s, cut + 1)
    sub(/^ +/, "", s)
    # A line that begins with . or ' would be a request.
    if (s ~ /^[.']/) s = "\\&" s
  }
  print s
}
# A hyphen that joins a suffix to a word or a number ("LF-fel", "141-es")
# is a plain hyphen, not the minus sign \- that po4a writes for each "-";
# \% before the word keeps groff from breaking the line there.
function kotojel(s,    r, w) {
  r = ""
  while (match(s, /[A-Za-z0-9]\\-([a-z]|[\300-\377])/)) {
    w = RSTART
    while (w > 1 && substr(s, w - 1, 1) != " ") w--
    r = r substr(s, 1, w - 1) "\\%" substr(s, w, RSTART - w + 1) "-"
    s = substr(s, RSTART + 3)
  }
  return r s
}
{ sub(/[ \t]+$/, ""); $0 = kotojel($0) }
/^\.TH / { gsub(/\\-/, "-"); print; next }
/^\.nf/ { nf = 1 }
/^\.fi/ { nf = 0 }
/^[.']/ { print; next }
{ out($0) }
