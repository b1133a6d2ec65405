// Takes arbitrary bytes as a data file and checks that
//  1. every line reads into exactly the record that standard stream
//     extraction gives for it (>> string >> string >> int >> int on a fresh
//     istringstream), from the same previous record, with the line-end rules
//     applied first; at several read block sizes, and with short reads;
//  2. the whole count runs over the file without a crash or a sanitizer
//     report.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "Felsorolo.h"
#include "Infile.h"
#include "Memoria.h"

std::int64_t Feladat(Felsorolo& t);

namespace {

// Discards what is written, a buffer at a time.
class Nyelo : public std::streambuf {
 protected:
  int overflow(int c) override {
    setp(puffer, puffer + sizeof puffer);
    return traits_type::not_eof(c);
  }

 private:
  char puffer[256];
};

bool Egyenlo(const RepJarat& a, const RepJarat& b) {
  return a.Jaratszam == b.Jaratszam && a.Datum == b.Datum && a.Maxhely == b.Maxhely &&
         a.Utasszam == b.Utasszam;
}

// The line-end rules: lines end at LF, a CR just before the LF belongs to
// the line end, and an empty line only sets the flight number to " ".
void Referencia(std::string_view adatok, std::size_t blokk, std::size_t darab) {
  Memoria eszkoz{std::string(adatok)};
  eszkoz.darab = darab;
  Infile x(eszkoz, blokk);
  x.Nyit("Adatok.txt");
  RepJarat rec{"P", "D", 11, 22};
  RepJarat vart = rec;
  std::size_t pos = 0;
  for (;;) {
    Statusz sf = norm;
    x.Read(rec, sf);
    if (pos >= adatok.size()) {
      if (sf != abnorm || !Egyenlo(rec, vart)) std::abort();
      return;
    }
    const std::size_t lf = adatok.find('\n', pos);
    std::string sor(adatok.substr(pos, lf == std::string_view::npos ? lf : lf - pos));
    pos = lf == std::string_view::npos ? adatok.size() : lf + 1;
    if (lf != std::string_view::npos && !sor.empty() && sor.back() == '\r') sor.pop_back();
    if (sor.empty()) {
      vart.Jaratszam = " ";
    } else {
      std::istringstream(sor) >> vart.Jaratszam >> vart.Datum >> vart.Maxhely >> vart.Utasszam;
    }
    if (sf != norm || !Egyenlo(rec, vart)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Nyelo nyelo;
  std::cout.rdbuf(&nyelo);

  const std::string adatok(reinterpret_cast<const char*>(data), size);
  const std::string elozmennyel = "P D 11 22\n" + adatok;
  for (std::size_t blokk : {1, 7, 64 * 1024}) {
    if (blokk == 1 && size > 512) continue;  // a read per byte: slow
    Referencia(elozmennyel, blokk, blokk);
  }
  // Short reads, as from a FIFO: a full block is never handed over.
  Referencia(elozmennyel, 64 * 1024, 5);

  Memoria eszkoz(adatok);
  Felsorolo t("Adatok.txt", eszkoz);
  Feladat(t);
  return 0;
}
