#ifndef JARATOK_FELSOROLO_H_
#define JARATOK_FELSOROLO_H_

#include <string>

#include "Infile.h"

// Groups the records of a data file into flights, runs of consecutive
// records with the same flight number, and tells for each flight whether on
// one of its dates fewer passengers flew than half the seats. After every
// read it makes while evaluating a flight it writes the trace line
// "<flight number just read>,<flight evaluated>" to standard output.
//
// Use: First() once, then while End() is false, Current() and Next(). A
// flight is delivered only once a later line has ended it, so the flight
// that runs to the end of the file is never delivered.
//
// Any number of enumerators may run in one process, one after another or
// by turns: each flight's trace goes to std::cout's buffer as it is then.
class Felsorolo {
 public:
  // Opens the file fn; if it cannot be opened the process ends with status 1.
  explicit Felsorolo(std::string fn);
  // Opens fn through eszkoz, which must outlive the Felsorolo, instead of
  // through a file of its own.
  Felsorolo(std::string fn, Fajl& eszkoz);
  Felsorolo(const Felsorolo&) = delete;
  Felsorolo& operator=(const Felsorolo&) = delete;

  // Reads the first record and evaluates the first flight.
  void First();
  // Evaluates the flight that starts at the record read last, reading up to
  // the first record of the next flight or the end of the file.
  void Next();
  // Whether the flight evaluated last had a low-occupancy date.
  bool Current() const { return l; }
  // True once a read has failed; closes the file when it says so.
  bool End();

 private:
  // Writes the trace line "<dx.Jaratszam>,<jarat>" through std::cout's
  // buffer, where standard output is no Kimenet, and flushes it; false if
  // the write failed.
  bool Nyomoz(const std::string& jarat);

  Infile x;
  RepJarat dx;  // the record read last: the first one of the next flight
  Statusz sx = abnorm;
  bool l = false;
};

#endif  // JARATOK_FELSOROLO_H_
