#include <cstdint>
#include <iostream>
#include <new>
#include <stdexcept>

#include "Felsorolo.h"
#include "Rendszer.h"

// Counts the delivered flights that had a low-occupancy date. The count is
// 64-bit so that no data file, however long, can overflow it.
std::int64_t Feladat(Felsorolo& t) {
  std::int64_t db = 0;
  t.First();
  while (!t.End()) {
    if (t.Current()) ++db;
    t.Next();
  }
  return db;
}

namespace {

// Writes what cout holds; a failed write ends the run.
void Kiurit() {
  if (!(std::cout << std::flush)) Leall("Irasi hiba");
}

int Futtat() {
  std::cout << "Hello world!\n";
  // Out before the data file is opened, which may wait for a writer.
  Kiurit();
  std::int64_t db = 0;
  {
    Felsorolo t("Adatok.txt");
    db = Feladat(t);
  }
  std::cout << db << " db jaratnal fordul elo\n alacsony kihasznaltsag\n";
  Kiurit();
  return 0;
}

}  // namespace

int main() {
  // Lives until the process ends, also when it ends in exit() deeper down.
  Kimenet kimenet;
  std::streambuf* const eredeti = std::cout.rdbuf(&kimenet);
  // A record grows with its line, and a line without end can take all
  // memory. The run ends right where an allocation fails: with memory that
  // short, even the exception that would carry the failure may not be made.
  std::set_new_handler([] { Leall("Nincs eleg memoria"); });
  int statusz = 1;
  try {
    statusz = Futtat();
  } catch (const std::length_error&) {
    // A flight number can outgrow the longest string there can be, 2 GiB on
    // 32-bit systems: that is running out of memory too.
    std::cerr << "Nincs eleg memoria\n";
  }
  std::cout.rdbuf(eredeti);
  return statusz;
}
