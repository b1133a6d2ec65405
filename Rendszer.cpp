#include "Rendszer.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

// A data file may be larger than 2 GiB, also on 32-bit systems, where only
// 64-bit offsets (-D_FILE_OFFSET_BITS=64, set by the build) let open take it.
static_assert(sizeof(off_t) >= 8,
              "the data file needs 64-bit file offsets: build with -D_FILE_OFFSET_BITS=64");
#endif

#ifndef _WIN32
namespace {

// After a write to standard output failed with errno set: whether to try
// again. Whoever shares standard output may have made it non-blocking, and
// its reader is behind: the write then waits until the reader takes more,
// rather than lose the output or spin. A reader that has gone makes the
// next write fail.
[[gnu::noinline]] bool Varakozik() {
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  pollfd p{STDOUT_FILENO, POLLOUT, 0};
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Writes the pieces of d, up to Kimenet::kDarabok + 1 of them, to standard
// output in one writev(2). Apart from the write of one piece, which is made
// once a record: its array would cost that write the stack protector's
// check.
[[gnu::noinline]] ssize_t Gyujtve(const std::string_view* d, std::size_t db) {
  iovec v[Kimenet::kDarabok + 1];
  const std::size_t m = db < std::size(v) ? db : std::size(v);
  for (std::size_t i = 0; i < m; ++i) {
    // writev only reads the pieces; iovec is shared with readv.
    v[i].iov_base = const_cast<char*>(d[i].data());
    v[i].iov_len = d[i].size();
  }
  for (;;) {
    const ssize_t k = ::writev(STDOUT_FILENO, v, static_cast<int>(m));
    if (k >= 0 || (errno != EINTR && !Varakozik())) return k;
  }
}

}  // namespace
#endif

#ifdef _WIN32
namespace {

// The most one call of the Windows C library reads or writes.
constexpr std::size_t kWindowsHatar = 0x40000000;

}  // namespace
#endif

Fajl::~Fajl() { Fajl::Zar(); }

bool Fajl::Nyit(const std::string& nev) {
  Fajl::Zar();
#ifdef _WIN32
  // Binary mode: the line rules are the program's own; and not inherited by
  // programs started later, as O_CLOEXEC below. A directory does not
  // open here. _read reads on from the position Windows keeps for the file,
  // which is 64-bit: files past 4 GiB are read whole.
  fd = _open(nev.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
  do {
    fd = ::open(nev.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
#endif
  return fd >= 0;
}

std::ptrdiff_t Fajl::Olvas(char* p, std::size_t n) {
  if (fd < 0) return 0;
#ifdef _WIN32
  return _read(fd, p, static_cast<unsigned int>(n > kWindowsHatar ? kWindowsHatar : n));
#else
  // One read(2): a FIFO hands over what its writer has written so far, and a
  // regular file fills the whole block. A directory fails here.
  for (;;) {
    const ssize_t k = ::read(fd, p, n);
    if (k >= 0 || errno != EINTR) return k;
  }
#endif
}

void Fajl::Zar() {
  if (fd < 0) return;
#ifdef _WIN32
  (void)_close(fd);
#else
  // Nothing was written, so nothing can be lost if close reports an error.
  (void)::close(fd);
#endif
  fd = -1;
}

Kimenet::Kimenet() { setp(puffer, puffer + sizeof puffer); }

std::ptrdiff_t Kimenet::Eszkoz(const std::string_view* d, std::size_t db) {
#ifdef _WIN32
  // Standard output is in text mode, so the C library turns LF into CR LF.
  // It counts the bytes taken from d, not the CRs it adds. Windows has no
  // gathering write: a piece at a time.
  (void)db;
  return _write(1, d->data(),
                static_cast<unsigned int>(d->size() > kWindowsHatar ? kWindowsHatar : d->size()));
#else
  if (db == 1) {
    // One piece, the buffer: the plain write costs less than gathering.
    for (;;) {
      const ssize_t k = ::write(STDOUT_FILENO, d->data(), d->size());
      if (k >= 0 || (errno != EINTR && !Varakozik())) return k;
    }
  }
  return Gyujtve(d, db);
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
    if (n > epptr() - pptr()) {
      std::string_view d(s, static_cast<std::size_t>(n));
      return Ir(&d, 1) ? n : 0;
    }
  }
  std::memcpy(pptr(), s, static_cast<std::size_t>(n));
  pbump(static_cast<int>(n));
  return n;
}

bool Kimenet::Kiir(const std::string_view* d, std::size_t db) {
  kiirando[0] = std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  for (std::size_t i = 0; i < db; ++i) kiirando[i + 1] = d[i];
  const bool ok = Ir(kiirando, db + 1);
  setp(puffer, puffer + sizeof puffer);
  return ok;
}

bool Kimenet::Maradek(std::ptrdiff_t k) {
  bool ok = k > 0;
  if (ok) {
    kiirando[0] = std::string_view(pbase() + k, static_cast<std::size_t>(pptr() - pbase() - k));
    ok = Ir(kiirando, 1);
  }
  setp(puffer, puffer + sizeof puffer);
  return ok;
}

bool Kimenet::Ir(std::string_view* d, std::size_t db) {
  for (;;) {
    while (db > 0 && d->empty()) {
      ++d;
      --db;
    }
    if (db == 0) return true;
    const std::ptrdiff_t k = Eszkoz(d, db);
    if (k <= 0) return false;
    // Past what the device took, which may end inside any piece.
    for (auto m = static_cast<std::size_t>(k); m > 0;) {
      const std::size_t t = m < d->size() ? m : d->size();
      d->remove_prefix(t);
      m -= t;
      if (d->empty()) {
        ++d;
        --db;
      }
    }
  }
}

bool KimenetAFajl(const std::string& nev) {
#ifdef _WIN32
  // Windows keeps a file's number with its volume's serial number; the file
  // is opened for neither reading nor writing, only to ask them.
  const auto ki = reinterpret_cast<HANDLE>(_get_osfhandle(1));
  BY_HANDLE_FILE_INFORMATION k{};
  if (ki == INVALID_HANDLE_VALUE || GetFileType(ki) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(ki, &k)) {
    return false;
  }
  const HANDLE f =
      CreateFileA(nev.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION b{};
  const bool van = GetFileInformationByHandle(f, &b) != 0;
  CloseHandle(f);
  return van && k.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         k.nFileIndexHigh == b.nFileIndexHigh && k.nFileIndexLow == b.nFileIndexLow;
#else
  struct stat ki {};
  struct stat be {};
  // Only a regular file is read back: a terminal or /dev/null may be both.
  return ::fstat(STDOUT_FILENO, &ki) == 0 && S_ISREG(ki.st_mode) && ::stat(nev.c_str(), &be) == 0 &&
         ki.st_dev == be.st_dev && ki.st_ino == be.st_ino;
#endif
}

void Leall(const char* uzenet) {
  // One write with its line end: stderr has no buffer, and fprintf gathers
  // what it formats into one. Should stderr fail too, nothing is left to tell.
  (void)std::fprintf(stderr, "%s\n", uzenet);
  std::exit(1);
}
