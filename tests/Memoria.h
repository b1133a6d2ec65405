#ifndef JARATOK_TESTS_MEMORIA_H_
#define JARATOK_TESTS_MEMORIA_H_

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>

#include "Rendszer.h"

// A data file in memory as the read device. Every name opens. Each read hands
// over at most darab bytes, the read numbered hibas (from 0) fails, and a
// closed device reads nothing, as a closed file does.
class Memoria : public Fajl {
 public:
  explicit Memoria(std::string adatok = "") : tartalom(std::move(adatok)) {}

  std::string tartalom;
  std::size_t darab = std::numeric_limits<std::size_t>::max();
  std::size_t hibas = std::numeric_limits<std::size_t>::max();

  bool nyitva = false;
  int zarasok = 0;  // closes of an open device
  std::size_t olvasasok = 0;
  std::size_t kert = 0;  // the most bytes one read asked for

  bool Nyit(const std::string& /*nev*/) override {
    nyitva = true;
    pos = 0;
    return true;
  }

  std::ptrdiff_t Olvas(char* p, std::size_t n) override {
    if (!nyitva) return 0;
    kert = std::max(kert, n);
    if (olvasasok++ == hibas) return -1;
    const std::size_t k = std::min({n, darab, tartalom.size() - pos});
    tartalom.copy(p, k, pos);
    pos += k;
    return static_cast<std::ptrdiff_t>(k);
  }

  void Zar() override {
    if (nyitva) ++zarasok;
    nyitva = false;
  }

 private:
  std::size_t pos = 0;
};

#endif  // JARATOK_TESTS_MEMORIA_H_
