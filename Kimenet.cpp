#include "Kimenet.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

Kimenet::Kimenet() { setp(puffer, puffer + sizeof puffer); }

std::ptrdiff_t Kimenet::Eszkoz(const char* p, std::size_t n) {
#ifdef _WIN32
  // Standard output is in text mode, so the C library turns LF into CR LF.
  // It counts the bytes taken from p, not the CRs it adds.
  const unsigned int darab = n > 0x40000000 ? 0x40000000 : static_cast<unsigned int>(n);
  return _write(1, p, darab);
#else
  for (;;) {
    const ssize_t k = ::write(STDOUT_FILENO, p, n);
    if (k >= 0 || errno != EINTR) return k;
  }
#endif
}

int Kimenet::sync() { return Kiir() ? 0 : -1; }

int Kimenet::overflow(int c) {
  if (!Kiir()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize Kimenet::xsputn(const char* s, std::streamsize n) {
  if (n > epptr() - pptr()) {
    // Too long for what is left: write out what the buffer holds, and pass on
    // directly whatever still does not fit in a whole buffer.
    if (!Kiir()) return 0;
    if (n > epptr() - pptr()) return Ir(s, static_cast<std::size_t>(n)) ? n : 0;
  }
  std::memcpy(pptr(), s, static_cast<std::size_t>(n));
  pbump(static_cast<int>(n));
  return n;
}

bool Kimenet::Kiir() {
  const bool ok = Ir(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  setp(puffer, puffer + sizeof puffer);
  return ok;
}

bool Kimenet::Ir(const char* p, std::size_t n) {
  while (n > 0) {
    const std::ptrdiff_t k = Eszkoz(p, n);
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

void Leall(const char* uzenet) {
  std::cerr << uzenet << '\n';
  std::exit(1);
}
