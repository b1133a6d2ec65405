#ifndef JARATOK_KIMENET_H_
#define JARATOK_KIMENET_H_

#include <cstddef>
#include <streambuf>

// Standard output as a plain buffer: bytes gather in the buffer and leave
// when the stream is flushed, in one write to the operating system as long as
// they fit in the buffer. The trace flushes one line per record, and the
// general-purpose file buffer of the C++ library costs several times this
// per line. On Windows the output is text: a line end leaves as CR LF.
class Kimenet : public std::streambuf {
 public:
  Kimenet();
  Kimenet(const Kimenet&) = delete;
  Kimenet& operator=(const Kimenet&) = delete;

 protected:
  // Hands up to n bytes from p to the device and returns how many it took;
  // 0 or less is a failure. Tests put a device of their own here.
  virtual std::ptrdiff_t Eszkoz(const char* p, std::size_t n);

  int sync() override;
  int overflow(int c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  // Writes out and empties the buffer; false if the write failed, and what it
  // held is then dropped.
  bool Kiir();
  // Writes all n bytes, resuming after a partial write; false on a failure.
  bool Ir(const char* p, std::size_t n);

  char puffer[64 * 1024];
};

// Writes uzenet and a line end to standard error and ends the process with
// status 1. Used for the errors that end a run: "Hibas fajlnev",
// "Irasi hiba", "Nincs eleg memoria".
[[noreturn]] void Leall(const char* uzenet);

#endif  // JARATOK_KIMENET_H_
