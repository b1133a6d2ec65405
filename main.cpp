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

// The data file, in the current folder.
constexpr char kAdatok[] = "Adatok.txt";

void Futtat() {
  // Output appended to the data file would be read back as data, and the
  // file would grow without end: refused before anything is written, so
  // the file stays as it was.
  if (KimenetAFajl(kAdatok)) Leall("Hibas fajlnev");
  std::cout << "Hello world!\n";
  // Out before the data file is opened, which may wait for a writer.
  Kiurit();
  std::int64_t db = 0;
  {
    Felsorolo t(kAdatok);
    db = Feladat(t);
  }
  std::cout << db << " db jaratnal fordul elo\n alacsony kihasznaltsag\n";
  Kiurit();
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
  try {
    Futtat();
  } catch (const std::bad_alloc&) {
    // The handler above is not called where a string is asked for more than
    // its allocator can ever give, 2 GiB and up on 32-bit systems as C++20
    // builds them: the allocator throws by itself.
    Leall("Nincs eleg memoria");
  } catch (const std::length_error&) {
    // The same request in a C++17 build: the string's own limit, which is
    // running out of memory too.
    Leall("Nincs eleg memoria");
  }
  std::cout.rdbuf(eredeti);
  return 0;
}
