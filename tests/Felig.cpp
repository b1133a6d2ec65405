// Preloaded into the program (LD_PRELOAD) to make standard output a disk
// that fills for a moment: the write to it numbered JARATOK_FELIG, from 1,
// takes half its bytes, the next one fails with ENOSPC, and the writes
// after that are taken whole again.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

long irasok = 0;  // writes to standard output so far

}  // namespace

extern "C" ssize_t write(int fd, const void* p, size_t n) {
  if (fd == STDOUT_FILENO) {
    const char* felig = std::getenv("JARATOK_FELIG");
    const long hanyadik = felig != nullptr ? std::atol(felig) : 0;
    ++irasok;
    if (irasok == hanyadik && n > 1) n /= 2;
    if (hanyadik > 0 && irasok == hanyadik + 1) {
      errno = ENOSPC;
      return -1;
    }
  }
  return static_cast<ssize_t>(syscall(SYS_write, fd, p, n));
}
