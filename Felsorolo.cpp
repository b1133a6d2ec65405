#include "Felsorolo.h"

#include <iostream>
#include <string_view>
#include <utility>

#include "Rendszer.h"

Felsorolo::Felsorolo(std::string fn) { x.Nyit(std::move(fn)); }

Felsorolo::Felsorolo(std::string fn, Fajl& eszkoz) : x(eszkoz) { x.Nyit(std::move(fn)); }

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
  // Runs once per record, so the pieces go straight to the stream's buffer,
  // without the formatting layer of operator<<; the flush writes them as one.
  std::streambuf* const ki = std::cout.rdbuf();
  const auto tesz = [ki](std::string_view s) {
    const auto n = static_cast<std::streamsize>(s.size());
    return ki->sputn(s.data(), n) == n;
  };
  const auto jel = [ki](char c) { return ki->sputc(c) != std::char_traits<char>::eof(); };
  // Nothing more is read once the output is lost.
  if (!tesz(dx.Jaratszam) || !jel(',') || !tesz(jarat) || !jel('\n') || ki->pubsync() != 0) {
    Leall("Irasi hiba");
  }
}

bool Felsorolo::End() {
  if (sx != abnorm) return false;
  x.Zar();
  return true;
}
