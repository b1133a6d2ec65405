// Takes arbitrary bytes as a data file and checks that
//  1. every line reads into exactly the record that standard stream
//     extraction gives for it (>> string >> string >> int >> int on a fresh
//     istringstream, from the record before it), with the line-end rules
//     applied first; at several read block sizes, and with short reads;
//  2. the whole count runs over the file without a crash or a sanitizer
//     report.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>

#include "Felsorolo.h"
#include "Infile.h"
#include "Memoria.h"
#include "Olvasok.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Nyelo nyelo;
  std::cout.rdbuf(&nyelo);

  const std::string adatok(reinterpret_cast<const char*>(data), size);
  std::string vart;
  Sima(adatok, vart);
  // Block sizes, and the most a read hands over: 5 bytes are short reads, as
  // from a FIFO.
  const std::pair<std::size_t, std::size_t> olvasasok[] = {
      {1, 1}, {7, 7}, {Infile::kBlokkmeret, Infile::kBlokkmeret}, {Infile::kBlokkmeret, 5}};
  for (const auto& [blokk, darab] : olvasasok) {
    if (blokk == 1 && size > 512) continue;  // a read per byte: slow
    Memoria eszkoz;
    eszkoz.darab = darab;
    Infile x(eszkoz, blokk);
    std::string kapott;
    Sajat(x, eszkoz, adatok, kapott);
    if (kapott != vart) std::abort();
  }

  Memoria eszkoz(adatok);
  Felsorolo t("Adatok.txt", eszkoz);
  Feladat(t);
  return 0;
}
