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
  // Standard output, where it is one: looked up once a flight, not once a
  // record.
  Kimenet* const kimenet = dynamic_cast<Kimenet*>(std::cout.rdbuf());
  const std::string jarat = dx.Jaratszam;
  // The run of empty lines is no flight of its own: its numbers are the ones
  // kept from the record before it, whose flight has already been judged.
  const bool uresSorok = jarat == " ";
  l = false;
  while (sx == norm && dx.Jaratszam.size() == jarat.size() &&
         Egyezik(dx.Jaratszam.data(), jarat.data(), jarat.size())) {
    if (!l && !uresSorok) l = dx.Utasszam < dx.Maxhely / 2;
    x.Read(dx, sx);
    // Standard output: the trace line leaves in one write, however long it
    // is. Nothing more is read once the output is lost.
    const bool jo =
        kimenet != nullptr ? kimenet->Sor({dx.Jaratszam, ",", jarat, "\n"}) : Nyomoz(jarat);
    if (!jo) Leall("Irasi hiba");
  }
}

bool Felsorolo::Nyomoz(const std::string& jarat) {
  std::streambuf* const ki = std::cout.rdbuf();
  // The pieces go straight to the buffer, without the formatting layer of
  // operator<<, and the flush writes them.
  const auto tesz = [ki](std::string_view s) {
    const auto n = static_cast<std::streamsize>(s.size());
    return ki->sputn(s.data(), n) == n;
  };
  const auto jel = [ki](char c) { return ki->sputc(c) != std::char_traits<char>::eof(); };
  // A stream without a buffer writes nothing.
  return ki != nullptr && tesz(dx.Jaratszam) && jel(',') && tesz(jarat) && jel('\n') &&
         ki->pubsync() == 0;
}

bool Felsorolo::End() {
  if (sx != abnorm) return false;
  x.Zar();
  return true;
}
