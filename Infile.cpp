#include "Infile.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>

namespace {

[[noreturn]] void HibasFajl() {
  std::cerr << "Hibas fajlnev\n";
  std::exit(1);
}

constexpr int kVege = std::char_traits<char>::eof();

// Whitespace by byte value: space, \t, \n, \v, \f and \r, as in the "C"
// locale. A table, because every byte of every line is looked up.
constexpr std::array<bool, 256> kUres = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[c] = true;
  return t;
}();

// c is a byte value or kVege; kVege is no whitespace.
bool Ures(int c) { return c != kVege && kUres[static_cast<unsigned char>(c)]; }

bool Szamjegy(int c) { return static_cast<unsigned>(c - '0') <= 9; }

// The field rules below read bytes from a source: Peek() is the current byte
// (as unsigned char) or kVege at the end, Lep() moves past it, and Szo(t)
// takes the run of non-whitespace bytes that starts here into t.

// A line held in memory.
class Memoria {
 public:
  explicit Memoria(std::string_view sor) : p(sor.data()), e(sor.data() + sor.size()) {}
  int Peek() const { return p == e ? kVege : static_cast<unsigned char>(*p); }
  void Lep() { ++p; }
  void Szo(std::string& t) {
    const char* eleje = p;
    while (p != e && !kUres[static_cast<unsigned char>(*p)]) ++p;
    t.assign(eleje, p);
  }

 private:
  const char* p;
  const char* e;
};

// Any stream's buffer.
class Folyam {
 public:
  explicit Folyam(std::streambuf& sb) : sb(sb), c(sb.sgetc()) {}
  int Peek() const { return c; }
  void Lep() { c = sb.snextc(); }
  void Szo(std::string& t) {
    t.clear();
    for (; c != kVege && !Ures(c); c = sb.snextc()) t.push_back(static_cast<char>(c));
  }

 private:
  std::streambuf& sb;
  int c;
};

// Skips whitespace; false, with the field failed, if the input ends first.
template <class Forras>
bool Atugrik(Forras& f, std::ios::iostate& st) {
  while (Ures(f.Peek())) f.Lep();
  if (f.Peek() != kVege) return true;
  st |= std::ios::eofbit | std::ios::failbit;
  return false;
}

template <class Forras>
void Szoveg(Forras& f, std::string& t, std::ios::iostate& st) {
  if (!Atugrik(f, st)) return;
  f.Szo(t);
  if (f.Peek() == kVege) st |= std::ios::eofbit;
}

template <class Forras>
void Szam(Forras& f, std::int32_t& n, std::ios::iostate& st) {
  if (!Atugrik(f, st)) return;
  const bool negativ = f.Peek() == '-';
  if (f.Peek() == '-' || f.Peek() == '+') f.Lep();
  if (!Szamjegy(f.Peek())) {
    n = 0;
    st |= std::ios::failbit;
  } else {
    // Past this magnitude the value is out of range whatever digits follow;
    // the digits are still consumed.
    constexpr std::uint64_t kHatar = std::uint64_t{1} << 31;
    std::uint64_t v = 0;
    for (; Szamjegy(f.Peek()); f.Lep()) {
      if (v <= kHatar) v = v * 10 + static_cast<unsigned>(f.Peek() - '0');
    }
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
std::ios::iostate Mezok(Forras& f, RepJarat& rp) {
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

Infile::Infile(std::size_t blokkmeret) : blokk(blokkmeret > 0 ? blokkmeret : 1) {}

void Infile::Nyit(std::string fname) {
  f.open(fname, std::ios::in);
  if (!f.is_open()) HibasFajl();
  eleje = vege = blokk.data();
}

void Infile::Read(RepJarat& df, Statusz& sf) {
  std::string_view sor;
  if (!KovetkezoSor(sor)) {
    sf = abnorm;
    return;
  }
  sf = norm;
  if (sor.empty()) {
    df.Jaratszam.assign(1, ' ');
    return;
  }
  // The same field rules as operator>>, read straight from the line.
  Memoria f(sor);
  Mezok(f, df);
}

void Infile::Zar() {
  f.close();
  eleje = vege;  // what was read ahead goes with the file
}

bool Infile::KovetkezoSor(std::string_view& sor) {
  darab.clear();
  for (;;) {
    if (eleje != vege) {
      const auto* lf = static_cast<const char*>(std::memchr(eleje, '\n', vege - eleje));
      if (lf != nullptr) {
        if (darab.empty()) {
          sor = std::string_view(eleje, lf - eleje);
        } else {
          darab.append(eleje, lf);
          sor = darab;
        }
        eleje = lf + 1;
        if (!sor.empty() && sor.back() == '\r') sor.remove_suffix(1);
        return true;
      }
      darab.append(eleje, vege);
      eleje = vege;
    }
    if (!Tolt()) {
      // A last line without a line end still counts as a line.
      sor = darab;
      return !darab.empty();
    }
  }
}

bool Infile::Tolt() {
  if (!f.is_open()) return false;
  f.read(blokk.data(), static_cast<std::streamsize>(blokk.size()));
  if (f.bad()) HibasFajl();
  eleje = blokk.data();
  vege = eleje + f.gcount();
  return eleje != vege;
}
