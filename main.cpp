#include <cstdint>
#include <iostream>

#include "Felsorolo.h"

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

int main() {
  // Every write goes through std::cout alone, so it needs no stdio sync;
  // each flushed line then costs one write to the terminal or pipe.
  std::ios::sync_with_stdio(false);
  std::cout << "Hello world!\n" << std::flush;

  std::int64_t db = 0;
  {
    Felsorolo t("Adatok.txt");
    db = Feladat(t);
  }
  std::cout << db << " db jaratnal fordul elo\n alacsony kihasznaltsag\n" << std::flush;
  if (!std::cout) {
    std::cerr << "Irasi hiba\n";
    return 1;
  }
  return 0;
}
