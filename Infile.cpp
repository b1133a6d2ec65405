#include "Infile.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>

namespace {

[[noreturn]] void HibasFajl() {
  std::cerr << "Hibas fajlnev\n";
  std::exit(1);
}

bool Ures(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool Szamjegy(int c) { return c >= '0' && c <= '9'; }

constexpr int kVege = std::streambuf::traits_type::eof();

// Skips whitespace; false if the input ends first.
bool Atugrik(std::streambuf& sb, std::ios::iostate& st) {
  int c = sb.sgetc();
  while (c != kVege && Ures(c)) c = sb.snextc();
  if (c != kVege) return true;
  st |= std::ios::eofbit | std::ios::failbit;
  return false;
}

void Szoveg(std::streambuf& sb, std::string& t, std::ios::iostate& st) {
  if (!Atugrik(sb, st)) return;
  t.clear();
  int c = sb.sgetc();
  while (c != kVege && !Ures(c)) {
    t.push_back(static_cast<char>(c));
    c = sb.snextc();
  }
  if (c == kVege) st |= std::ios::eofbit;
}

void Szam(std::streambuf& sb, std::int32_t& n, std::ios::iostate& st) {
  if (!Atugrik(sb, st)) return;
  int c = sb.sgetc();
  const bool negativ = c == '-';
  if (c == '-' || c == '+') c = sb.snextc();
  if (!Szamjegy(c)) {
    n = 0;
    st |= std::ios::failbit;
  } else {
    // Past this magnitude the value is out of range whatever digits follow;
    // the digits are still consumed.
    constexpr std::uint64_t kHatar = std::uint64_t{1} << 31;
    std::uint64_t v = 0;
    for (; Szamjegy(c); c = sb.snextc()) {
      if (v <= kHatar) v = v * 10 + static_cast<unsigned>(c - '0');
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
  if (c == kVege) st |= std::ios::eofbit;
}

}  // namespace

std::istream& operator>>(std::istream& s, RepJarat& rp) {
  std::ios::iostate st = std::ios::goodbit;
  std::streambuf* sb = s.rdbuf();
  if (!s.good() || sb == nullptr) {
    st = std::ios::failbit;
  } else {
    Szoveg(*sb, rp.Jaratszam, st);
    if (!(st & std::ios::failbit)) Szoveg(*sb, rp.Datum, st);
    if (!(st & std::ios::failbit)) Szam(*sb, rp.Maxhely, st);
    if (!(st & std::ios::failbit)) Szam(*sb, rp.Utasszam, st);
  }
  s.setstate(st);
  return s;
}

void Infile::Sorpuffer::Mutat(std::string_view sor) {
  // The get area is only ever read, so the buffer may be const.
  char* p = const_cast<char*>(sor.data());
  setg(p, p, p + sor.size());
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
  puffer.Mutat(sor);
  ss.clear();
  ss >> df;
}

void Infile::Zar() { f.close(); }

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
