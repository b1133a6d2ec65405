#ifndef JARATOK_RENDSZER_H_
#define JARATOK_RENDSZER_H_

// What the program asks of the operating system, and the only code that knows
// which one it runs on: the data file's bytes, standard output, and the end
// of the run on an error; and the byte order of the processor.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <streambuf>
#include <string>
#include <string_view>

// Bytes a word at a time, and the one place the processor's byte order
// shows. Darab is the word at s as the processor loads it; Nyolc the eight
// bytes at p with the first one lowest, one load and, on a big-endian
// processor, a swap.
template <class T>
T Darab(const char* s) {
  T w;
  std::memcpy(&w, s, sizeof w);
  return w;
}
inline std::uint64_t Nyolc(const char* p) {
  std::uint64_t w = Darab<std::uint64_t>(p);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap64(w);
#endif
  return w;
}
// The n bytes at s, for short runs such as a flight number, in a word or two
// that may overlap, loaded and stored without a call: n bytes from s to d
// (Masol), or whether they equal the n bytes at t (Egyezik). The runs do not
// overlap.
inline void Masol(char* d, const char* s, std::size_t n) {
  if (n >= 8 && n <= 16) {
    const auto eleje = Darab<std::uint64_t>(s);
    const auto vege = Darab<std::uint64_t>(s + n - 8);
    std::memcpy(d, &eleje, 8);
    std::memcpy(d + n - 8, &vege, 8);
  } else if (n >= 4 && n < 8) {
    const auto eleje = Darab<std::uint32_t>(s);
    const auto vege = Darab<std::uint32_t>(s + n - 4);
    std::memcpy(d, &eleje, 4);
    std::memcpy(d + n - 4, &vege, 4);
  } else {
    std::memcpy(d, s, n);
  }
}
inline bool Egyezik(const char* s, const char* t, std::size_t n) {
  if (n >= 8 && n <= 16) {
    return ((Darab<std::uint64_t>(s) ^ Darab<std::uint64_t>(t)) |
            (Darab<std::uint64_t>(s + n - 8) ^ Darab<std::uint64_t>(t + n - 8))) == 0;
  }
  if (n >= 4 && n < 8) {
    return ((Darab<std::uint32_t>(s) ^ Darab<std::uint32_t>(t)) |
            (Darab<std::uint32_t>(s + n - 4) ^ Darab<std::uint32_t>(t + n - 4))) == 0;
  }
  return std::memcmp(s, t, n) == 0;
}

// The data file as the operating system reads it: bytes, in binary mode on
// every platform. A read takes what the file has at hand, so that lines
// written to a FIFO reach the program as they arrive. Tests put a device of
// their own here.
class Fajl {
 public:
  Fajl() = default;
  Fajl(const Fajl&) = delete;
  Fajl& operator=(const Fajl&) = delete;
  virtual ~Fajl();

  // Opens the file named nev for reading. Returns false if it cannot be
  // opened; a FIFO makes this wait for a writer.
  virtual bool Nyit(const std::string& nev);

  // Reads up to n bytes into p, waiting only while nothing is at hand.
  // Returns how many it read, 0 at the end of the file or when no file is
  // open, and less than 0 on a read error.
  virtual std::ptrdiff_t Olvas(char* p, std::size_t n);

  // Closes the file. Closing a file that is not open changes nothing.
  virtual void Zar();

 private:
  int fd = -1;
};

// Standard output as a plain buffer: bytes gather in the buffer and leave
// when the stream is flushed, in one write to the operating system as long as
// they fit in the buffer. The trace flushes one line per record, and the
// general-purpose file buffer of the C++ library costs several times this
// per line. On Windows the output is text: a line end leaves as CR LF.
class Kimenet : public std::streambuf {
 public:
  static constexpr std::size_t kMeret = std::size_t{64} * 1024;  // bytes the buffer holds
  // The most pieces Sor takes: those of a trace line, "<read>,<judged>\n".
  static constexpr std::size_t kDarabok = 4;

  Kimenet();
  Kimenet(const Kimenet&) = delete;
  Kimenet& operator=(const Kimenet&) = delete;

  // Writes what the buffer holds, then the pieces, and empties the buffer: a
  // flush with the pieces as its last bytes. They leave in one write where
  // they fit in the buffer, and where the system gathers pieces (writev)
  // however long they are, so that a reader sees a line of any length whole.
  // Returns false if the write failed.
  template <std::size_t N>
  bool Sor(const std::string_view (&darabok)[N]) {
    static_assert(N <= kDarabok, "more pieces than one write takes");
    // Inline, as it runs once a record: the pieces' count and the sizes of
    // the constant ones are known where it is called.
    std::size_t n = 0;
    for (const std::string_view d : darabok) n += d.size();
    if (n > static_cast<std::size_t>(epptr() - pptr())) return Kiir(darabok, N);
    char* p = pptr();
    for (const std::string_view d : darabok) {
      // A separator or a line end is one byte: no call for it.
      if (d.size() == 1) {
        *p = d.front();
      } else {
        Masol(p, d.data(), d.size());
      }
      p += d.size();
    }
    pbump(static_cast<int>(n));
    // Nearly always the whole line leaves in this one call.
    const std::string_view hossz(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    const std::ptrdiff_t k = Eszkoz(&hossz, 1);
    if (k != static_cast<std::ptrdiff_t>(hossz.size())) return Maradek(k);
    setp(puffer, puffer + sizeof puffer);
    return true;
  }

 protected:
  // Hands the bytes of the db pieces in d, in order, to the device and
  // returns how many it took from their start; 0 or less is a failure. Tests
  // put a device of their own here.
  virtual std::ptrdiff_t Eszkoz(const std::string_view* d, std::size_t db);

  int sync() override;
  int overflow(int c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;

 private:
  // Writes out and empties the buffer, the db pieces in d after it; false if the
  // write failed, and what the buffer held is then dropped.
  bool Kiir(const std::string_view* d = nullptr, std::size_t db = 0);
  // After the device took k bytes of what the buffer holds, writes the rest
  // and empties the buffer; false if the write failed.
  bool Maradek(std::ptrdiff_t k);
  // Writes all the bytes of the db pieces in d, resuming after a partial
  // write; false on a failure.
  bool Ir(std::string_view* d, std::size_t db);

  char puffer[kMeret];
  // What Kiir writes: the buffer's bytes, then the pieces. A member, not a
  // local array, which the stack protector would check on every flush.
  std::string_view kiirando[kDarabok + 1];
};

// Whether standard output is the file named nev itself, the same file by
// device and file number (through >>, > or a hard link): a program that
// read it would read its own output back as data, without end. Neither is
// opened, so a FIFO named nev waits for no writer here. False where either
// cannot be looked up.
bool KimenetAFajl(const std::string& nev);

// Writes uzenet and a line end to standard error and ends the process with
// status 1. Used for the errors that end a run: "Hibas fajlnev",
// "Irasi hiba", "Nincs eleg memoria".
[[noreturn]] void Leall(const char* uzenet);

#endif  // JARATOK_RENDSZER_H_
