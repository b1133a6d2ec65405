#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "Felsorolo.h"

namespace {

// Standard output as a plain buffer over file descriptor 1: bytes gather in
// the buffer and leave in one write() when the stream is flushed. The trace
// writes one line and flushes it for every record, and the general-purpose
// file buffer of the C++ library would cost several times this per line.
class Kimenet : public std::streambuf {
 public:
  Kimenet() { setp(puffer, puffer + sizeof puffer); }

 protected:
  int sync() override { return Kiir(); }

  int overflow(int c) override {
    if (Kiir() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n > epptr() - pptr()) {
      if (Kiir() != 0) return 0;
      if (n > epptr() - pptr()) return Ir(s, n) ? n : 0;
    }
    std::memcpy(pptr(), s, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
  }

 private:
  // Writes out and empties the buffer; -1 if the write failed, and what it
  // held is then dropped.
  int Kiir() {
    const bool ok = Ir(pbase(), pptr() - pbase());
    setp(puffer, puffer + sizeof puffer);
    return ok ? 0 : -1;
  }

  static bool Ir(const char* p, std::streamsize n) {
    while (n > 0) {
      const ssize_t k = ::write(STDOUT_FILENO, p, static_cast<std::size_t>(n));
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return false;
      p += k;
      n -= k;
    }
    return true;
  }

  char puffer[4096];
};

}  // namespace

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
  // Lives until the process ends, also when it ends in exit() deeper down.
  Kimenet kimenet;
  std::streambuf* const eredeti = std::cout.rdbuf(&kimenet);
  std::cout << "Hello world!\n" << std::flush;

  std::int64_t db = 0;
  {
    Felsorolo t("Adatok.txt");
    db = Feladat(t);
  }
  std::cout << db << " db jaratnal fordul elo\n alacsony kihasznaltsag\n" << std::flush;
  const bool irva = static_cast<bool>(std::cout);
  std::cout.rdbuf(eredeti);
  if (!irva) {
    std::cerr << "Irasi hiba\n";
    return 1;
  }
  return 0;
}
