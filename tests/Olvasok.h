#ifndef JARATOK_TESTS_OLVASOK_H_
#define JARATOK_TESTS_OLVASOK_H_

// Two readers of a data file held in memory, whose results compare as text:
// a plain one built on the standard library, and Infile itself.

#include <sstream>
#include <string>

#include "Infile.h"
#include "Memoria.h"

// A record as "Jaratszam|Datum|Maxhely|Utasszam".
inline std::string Leir(const RepJarat& r) {
  return r.Jaratszam + "|" + r.Datum + "|" + std::to_string(r.Maxhely) + "|" +
         std::to_string(r.Utasszam);
}

// The records a plain reader makes of adatok, starting from the record
// "P D 11 22": one a line, then "EOF:" and the record as the end of the file
// leaves it. It reads with getline, applies the CR rule, and parses each line
// with a fresh istringstream.
inline void Sima(const std::string& adatok, std::string& ki) {
  std::istringstream be(adatok);
  RepJarat rec{"P", "D", 11, 22};
  for (std::string sor; std::getline(be, sor);) {
    // Without eof the line ended at an LF, and a CR before it goes with it.
    if (!be.eof() && !sor.empty() && sor.back() == '\r') sor.pop_back();
    if (sor.empty()) {
      rec.Jaratszam = " ";
    } else {
      std::istringstream ss(sor);
      ss >> rec.Jaratszam >> rec.Datum >> rec.Maxhely >> rec.Utasszam;
    }
    ki += Leir(rec) + '\n';
  }
  ki += "EOF:" + Leir(rec);
}

// The same through x, which reads eszkoz; eszkoz is given adatok first, and
// x is closed after.
inline void Sajat(Infile& x, Memoria& eszkoz, const std::string& adatok, std::string& ki) {
  eszkoz.tartalom = adatok;
  x.Nyit("Adatok.txt");
  RepJarat rec{"P", "D", 11, 22};
  // A file of n bytes has at most n + 1 lines; more would be a fault.
  for (std::size_t i = 0; i <= adatok.size() + 1; ++i) {
    Statusz sf = abnorm;
    x.Read(rec, sf);
    if (sf == abnorm) break;
    ki += Leir(rec) + '\n';
  }
  ki += "EOF:" + Leir(rec);
  x.Zar();
}

#endif  // JARATOK_TESTS_OLVASOK_H_
