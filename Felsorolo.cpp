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
    std::cout << dx.Jaratszam << ',' << jarat << '\n' << std::flush;
  }
}

bool Felsorolo::End() {
  if (sx != abnorm) return false;
  x.Zar();
  return true;
}
