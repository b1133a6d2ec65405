#ifndef JARATOK_INFILE_H_
#define JARATOK_INFILE_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "Rendszer.h"

// One line of the data file: one flight on one date.
struct RepJarat {
  std::string Jaratszam;  // flight number, the key flights are grouped by
  std::string Datum;      // carried along, never interpreted
  std::int32_t Maxhely = 0;
  std::int32_t Utasszam = 0;
};

// Reads the four fields in order, each as a separate extraction: a text
// field is the next run of non-whitespace bytes, a number field an optional
// sign and decimal digits. Once a field fails, the later ones are not read.
// A field that finds only whitespace before the end of input keeps its value;
// a number without digits becomes 0, and one outside the 32-bit range becomes
// the nearest bound. Whitespace is the six ASCII bytes " \t\n\v\f\r",
// whatever the locale. Leaves the stream state that
// `s >> string >> string >> int32 >> int32` leaves.
std::istream& operator>>(std::istream& s, RepJarat& rp);

// Whether the last Read delivered a line.
enum Statusz : std::int32_t { norm = 0, abnorm = 1 };

// Reads a data file one record per line. The file is read as bytes on every
// platform: lines end at LF, a CR just before the LF belongs to the line end,
// and no other byte is special. A line is delivered as soon as it has arrived
// whole: nothing after its line end is waited for.
class Infile {
 public:
  static constexpr std::size_t kBlokkmeret = std::size_t{64} * 1024;

  // blokkmeret is the most bytes read from the file at a time.
  explicit Infile(std::size_t blokkmeret = kBlokkmeret);
  // Reads through eszkoz, which must outlive the Infile, instead of a file of
  // its own.
  explicit Infile(Fajl& eszkoz, std::size_t blokkmeret = kBlokkmeret);
  Infile(const Infile&) = delete;
  Infile& operator=(const Infile&) = delete;
  // Closes the file if it is still open.
  ~Infile();

  // Opens the file fname for reading. If it cannot be opened, writes
  // "Hibas fajlnev" to standard error and ends the process with status 1.
  void Nyit(std::string fname);

  // Reads the next line into df and sets sf to norm. An empty line only sets
  // df.Jaratszam to " ", a flight number no parsed line can have. At the end
  // of the file sets sf to abnorm and leaves df alone. A read error ends the
  // process as a failed Nyit does. The line is parsed straight from the read
  // blocks: only the fields it keeps take memory.
  void Read(RepJarat& df, Statusz& sf);

  // Closes the file. Closing it again changes nothing.
  void Zar();

 private:
  class Forras;  // the fields of the current line, read from the blocks

  // Whether an unread byte is at hand, reading the next block if needed.
  bool Van();
  // Reads what the file has at hand, up to a block, into blokk; false once
  // nothing is left. A read error ends the process as a failed Nyit does.
  bool Tolt();
  // Takes the line end if the line is empty; false, with nothing of the line
  // taken but whitespace, otherwise.
  bool UresSor();
  // Skips the rest of the line and its line end.
  void SorVege();

  Fajl sajat;  // the file, unless another device was given
  Fajl& f;     // what is read
  // The block, and kTartalek bytes after it that are never read into: a
  // word of a line is scanned eight bytes at a time, up to seven past its LF.
  static constexpr std::size_t kTartalek = 7;
  std::vector<char> blokk;
  std::size_t meret;            // bytes a read takes: blokk without its kTartalek
  const char* eleje = nullptr;  // unread part of blokk: [eleje, vege)
  const char* vege = nullptr;
};

#endif  // JARATOK_INFILE_H_
