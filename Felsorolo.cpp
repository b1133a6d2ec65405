#include "Felsorolo.h"

#include <iostream>
#include <utility>

Felsorolo::Felsorolo(std::string fn) { x.Nyit(std::move(fn)); }

void Felsorolo::First() {
  x.Read(dx, sx);
  Next();
}

void Felsorolo::Next() {
  const std::string jarat = dx.Jaratszam;
  // The run of empty lines is no flight of its own: its numbers are the ones
  // kept from the record before it, whose flight has already been judged.
  const bool uresSorok = jarat == " ";
  l = false;
  while (sx == norm && dx.Jaratszam == jarat) {
    if (!l && !uresSorok) l = dx.Utasszam < dx.Maxhely / 2;
    x.Read(dx, sx);
    Nyomoz(jarat);
  }
}

void Felsorolo::Nyomoz(const std::string& jarat) {
  if (!std::cout.good()) return;
  // Runs once per record, so the line goes to the stream's buffer directly,
  // in one piece, without the formatting layer of operator<<.
  sor.assign(dx.Jaratszam).append(1, ',').append(jarat).append(1, '\n');
  std::streambuf* const ki = std::cout.rdbuf();
  const auto n = static_cast<std::streamsize>(sor.size());
  if (ki == nullptr || ki->sputn(sor.data(), n) != n || ki->pubsync() != 0) {
    std::cout.setstate(std::ios::badbit);
  }
}

bool Felsorolo::End() {
  if (sx != abnorm) return false;
  x.Zar();
  return true;
}
