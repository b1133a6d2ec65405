#include "Infile.h"

#include <array>
#include <cstring>
#include <limits>

#include "Rendszer.h"

namespace {

constexpr int kVege = std::char_traits<char>::eof();

// Whitespace by byte value: space, \t, \n, \v, \f and \r, as in the "C"
// locale. A table, because every byte of every line is looked up.
constexpr std::array<bool, 256> kUres = [] {
  std::array<bool, 256> t{};
  for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

// Whitespace but the LF, which ends a line that lies whole in the block.
constexpr std::array<bool, 256> kKoz = [] {
  std::array<bool, 256> t = kUres;
  t['\n'] = false;
  return t;
}();

// c is a byte value or kVege; kVege is no whitespace.
bool Ures(int c) { return c != kVege && kUres[static_cast<unsigned char>(c)]; }

// The digit c stands for, or more than 9 where c is no digit or kVege.
unsigned Jegy(int c) { return static_cast<unsigned>(c - '0'); }

// Sets t to the n bytes at p. The record is filled again by every read, and
// a field is mostly as long as the one it replaces: the string then keeps
// its buffer, and only the bytes are copied.
void Tesz(std::string& t, const char* p, std::size_t n) {
  t.resize(n);
  Masol(&t[0], p, n);
}

// The field rules are compiled into each caller, so that a source's
// position stays in a register: kept in memory, it would be stored again
// at every byte, as a char read may alias any object.
#if defined(__GNUC__)
#define JARATOK_SORBAN [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define JARATOK_SORBAN __forceinline
#else
#define JARATOK_SORBAN inline
#endif

// The field rules below read bytes from a source: Peek() is the current byte
// (as unsigned char) or kVege at the end, Lep() moves past it, Kihagy()
// skips whitespace and tells whether a byte is left, Jegy() is the digit
// at hand (more than 9 if there is none), and Szo(t) takes the run of
// non-whitespace bytes that starts here into t.

// Any stream's buffer.
class Folyam {
 public:
  explicit Folyam(std::streambuf& puffer) : sb(puffer), c(puffer.sgetc()) {}
  int Peek() const { return c; }
  void Lep() { c = sb.snextc(); }
  bool Kihagy() {
    while (Ures(c)) c = sb.snextc();
    return c != kVege;
  }
  unsigned Jegy() const { return ::Jegy(c); }
  void Szo(std::string& t) {
    t.clear();
    for (; c != kVege && !Ures(c); c = sb.snextc()) t.push_back(static_cast<char>(c));
  }

 private:
  std::streambuf& sb;
  int c;
};

// The first whitespace byte at or after p, where one lies at most seven bytes
// before the end of what may be read. The bytes below 0x21, among them all
// whitespace, are found eight at a time: (w - 0x21..21) & ~w & 0x80..80
// marks the first of them exactly, and the count of whole bytes below its
// mark is its place.
const char* SzoVege(const char* p) {
  constexpr std::uint64_t kEgyek = 0x0101010101010101;
  for (;;) {
    const std::uint64_t w = Nyolc(p);
    const std::uint64_t jel = (w - kEgyek * 0x21) & ~w & (kEgyek * 0x80);
    if (jel == 0) {
      p += 8;
      continue;
    }
    p += (((jel & (~jel + 1)) - 1) >> 7 & kEgyek) * kEgyek >> 56;
    if (kUres[static_cast<unsigned char>(*p)]) return p;
    ++p;  // a control byte, part of the word
  }
}

// A line that lies whole in the block, its LF included: the source for
// nearly every line. The LF ends every run the rules take, as it is neither
// a digit nor a byte of a word, so no byte needs a test for the end of the
// block.
class Sor {
 public:
  explicit Sor(const char* eleje) : p(eleje) {}
  int Peek() const { return *p == '\n' ? kVege : static_cast<unsigned char>(*p); }
  void Lep() { ++p; }
  bool Kihagy() {
    while (kKoz[static_cast<unsigned char>(*p)]) ++p;
    return *p != '\n';
  }
  // The LF is no digit.
  unsigned Jegy() const { return ::Jegy(static_cast<unsigned char>(*p)); }
  void Szo(std::string& t) {
    const char* const q = SzoVege(p);
    Tesz(t, p, static_cast<std::size_t>(q - p));
    p = q;
  }

 private:
  const char* p;
};

// Skips whitespace; false, with the field failed, if the input ends first.
template <class Forras>
JARATOK_SORBAN bool Atugrik(Forras& f, std::ios::iostate& st) {
  if (f.Kihagy()) return true;
  st |= std::ios::eofbit | std::ios::failbit;
  return false;
}

template <class Forras>
JARATOK_SORBAN void Szoveg(Forras& f, std::string& t, std::ios::iostate& st) {
  if (!Atugrik(f, st)) return;
  f.Szo(t);
  if (f.Peek() == kVege) st |= std::ios::eofbit;
}

template <class Forras>
JARATOK_SORBAN void Szam(Forras& f, std::int32_t& n, std::ios::iostate& st) {
  if (!Atugrik(f, st)) return;
  const bool negativ = f.Peek() == '-';
  if (f.Peek() == '-' || f.Peek() == '+') f.Lep();
  unsigned d = f.Jegy();
  if (d > 9) {
    n = 0;
    st |= std::ios::failbit;
  } else {
    // Past this magnitude the value is out of range whatever digits follow;
    // the digits are still consumed.
    constexpr std::uint64_t kHatar = std::uint64_t{1} << 31;
    std::uint64_t v = 0;
    do {
      if (v <= kHatar) v = v * 10 + d;
      f.Lep();
      d = f.Jegy();
    } while (d <= 9);
    if (negativ && v <= kHatar) {
      n = static_cast<std::int32_t>(-static_cast<std::int64_t>(v));
    } else if (!negativ && v < kHatar) {
      n = static_cast<std::int32_t>(v);
    } else {
      n = negativ ? std::numeric_limits<std::int32_t>::min()
                  : std::numeric_limits<std::int32_t>::max();
      st |= std::ios::failbit;
    }
  }
  if (f.Peek() == kVege) st |= std::ios::eofbit;
}

// The four fields in order, each a separate extraction; returns the stream
// state the extractions leave.
template <class Forras>
JARATOK_SORBAN std::ios::iostate Mezok(Forras& f, RepJarat& rp) {
  std::ios::iostate st = std::ios::goodbit;
  Szoveg(f, rp.Jaratszam, st);
  if (!(st & std::ios::failbit)) Szoveg(f, rp.Datum, st);
  if (!(st & std::ios::failbit)) Szam(f, rp.Maxhely, st);
  if (!(st & std::ios::failbit)) Szam(f, rp.Utasszam, st);
  return st;
}

}  // namespace

std::istream& operator>>(std::istream& s, RepJarat& rp) {
  if (!s.good() || s.rdbuf() == nullptr) {
    s.setstate(std::ios::failbit);
    return s;
  }
  Folyam f(*s.rdbuf());
  s.setstate(Mezok(f, rp));
  return s;
}

// The current line as a source for the field rules: it ends at the LF, or
// at the end of the file, and runs on across block boundaries. For the lines
// that do not lie whole in the block.
class Infile::Forras {
 public:
  explicit Forras(Infile& be) : x(be) {}
  int Peek() {
    if (!x.Van() || *x.eleje == '\n') return kVege;
    return static_cast<unsigned char>(*x.eleje);
  }
  void Lep() { ++x.eleje; }
  bool Kihagy() {
    while (Ures(Peek())) Lep();
    return Peek() != kVege;
  }
  unsigned Jegy() { return ::Jegy(Peek()); }
  void Szo(std::string& t) {
    t.clear();
    for (;;) {
      const char* p = x.eleje;
      while (p != x.vege && !kUres[static_cast<unsigned char>(*p)]) ++p;
      t.append(x.eleje, p);
      x.eleje = p;
      if (p != x.vege || !x.Tolt()) return;
    }
  }

 private:
  Infile& x;
};

Infile::Infile(std::size_t blokkmeret) : Infile(sajat, blokkmeret) {}

Infile::Infile(Fajl& eszkoz, std::size_t blokkmeret)
    : f(eszkoz),
      blokk((blokkmeret > 0 ? blokkmeret : 1) + kTartalek),
      meret(blokk.size() - kTartalek) {}

Infile::~Infile() { f.Zar(); }

// The name is taken by value, as the enumerator hands it over.
void Infile::Nyit(std::string fname) {  // NOLINT(performance-unnecessary-value-param)
  if (!f.Nyit(fname)) Leall("Hibas fajlnev");
  eleje = vege = blokk.data();
}

void Infile::Read(RepJarat& df, Statusz& sf) {
  if (!Van()) {
    sf = abnorm;
    return;
  }
  sf = norm;
  const auto* lf =
      static_cast<const char*>(std::memchr(eleje, '\n', static_cast<std::size_t>(vege - eleje)));
  if (lf != nullptr) {
    // The whole line is at hand: an empty one is nothing or a lone CR
    // before its LF.
    const char* const sor = eleje;
    eleje = lf + 1;
    if (sor == lf || (*sor == '\r' && sor + 1 == lf)) {
      df.Jaratszam.assign(1, ' ');
    } else {
      Sor s(sor);
      Mezok(s, df);
    }
    return;
  }
  // The line runs past the block, or is the last one and has no LF.
  if (UresSor()) {
    df.Jaratszam.assign(1, ' ');
    return;
  }
  Forras sor(*this);
  Mezok(sor, df);
  SorVege();
}

void Infile::Zar() {
  f.Zar();
  eleje = vege;  // what was read ahead goes with the file
}

bool Infile::Van() { return eleje != vege || Tolt(); }

bool Infile::Tolt() {
  eleje = vege = blokk.data();
  // One read, not a loop until the block is full: the line that has arrived
  // is delivered without waiting for the ones after it.
  const std::ptrdiff_t n = f.Olvas(blokk.data(), meret);
  // A directory opens on some systems, and its read fails.
  if (n < 0) Leall("Hibas fajlnev");
  vege = eleje + n;
  return n > 0;
}

bool Infile::UresSor() {
  if (*eleje == '\r') {
    // A CR is whitespace to the field rules, so taking it changes nothing
    // if the line goes on.
    ++eleje;
    if (!Van()) return false;
  }
  if (*eleje != '\n') return false;
  ++eleje;
  return true;
}

void Infile::SorVege() {
  while (Van()) {
    const auto* lf =
        static_cast<const char*>(std::memchr(eleje, '\n', static_cast<std::size_t>(vege - eleje)));
    if (lf != nullptr) {
      eleje = lf + 1;
      return;
    }
    eleje = vege;
  }
}
