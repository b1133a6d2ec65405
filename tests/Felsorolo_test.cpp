#include "Felsorolo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "Atiranyit.h"
#include "Mappa.h"
#include "Memoria.h"

namespace {

// Standard output with a buffer of another kind than the program's own, as
// a caller of the enumerator may give it. It keeps each flush as one string,
// and fails the byte numbered hibas (from 0), or with szinkron false every
// flush.
class Masik : public std::streambuf {
 public:
  std::vector<std::string> flushok;
  std::string folyo;  // written, not yet flushed
  std::size_t hibas = std::numeric_limits<std::size_t>::max();
  bool szinkron = true;

 protected:
  // No buffer of its own: every byte comes here.
  int overflow(int c) override {
    if (n++ == hibas) return traits_type::eof();
    folyo += traits_type::to_char_type(c);
    return c;
  }
  int sync() override {
    if (!szinkron) return -1;
    flushok.push_back(std::exchange(folyo, {}));
    return 0;
  }

 private:
  std::size_t n = 0;
};

void Bejar(Felsorolo& t, std::string& atadott) {
  t.First();
  while (!t.End()) {
    atadott += t.Current() ? '1' : '0';
    t.Next();
  }
}

// Runs the enumeration over a data file with these contents. Returns the
// trace lines, then "=" and the verdict of each delivered flight as 1 or 0.
// Each trace line must leave in a flush of its own.
std::string Felsorol(const std::string& adatok) {
  Mappa mappa;
  Masik kimenet;
  std::string atadott;
  {
    Atiranyit a(&kimenet);
    Felsorolo t(mappa.Ir("Adatok.txt", adatok));
    Bejar(t, atadott);
  }
  std::string nyom;
  for (const std::string& f : kimenet.flushok) {
    EXPECT_EQ(std::count(f.begin(), f.end(), '\n'), 1) << "a flush of other than one line: " << f;
    nyom += f;
  }
  EXPECT_EQ(kimenet.folyo, "") << "written, never flushed";
  return nyom + "=" + atadott;
}

// Flight numbers are compared a word at a time: two of the same length
// that differ in one byte, at any place of any length up to 20, are two
// flights, and the same number twice is one.
TEST(FelsoroloJaratszam, NumbersThatDifferInOneByteAreTwoFlights) {
  for (std::size_t hossz = 1; hossz <= 20; ++hossz) {
    const std::string a(hossz, 'A');
    EXPECT_EQ(Felsorol(a + " 1 100 10\n" + a + " 2 100 90\n\n"),
              a + "," + a + "\n ," + a + "\n , \n=1");
    for (std::size_t hely = 0; hely < hossz; ++hely) {
      std::string b = a;
      b[hely] = 'B';
      EXPECT_EQ(Felsorol(a + " 1 100 10\n" + b + " 2 100 90\n\n"),
                b + "," + a + "\n ," + b + "\n , \n=10")
          << "length " << hossz << ", place " << hely;
    }
  }
}

struct Eset {
  std::string nev;
  std::string adatok;
  std::string vart;
};

const std::vector<Eset> kEsetek = {
    {"EmptyFile", "", "="},
    {"LastFlightNeedsClosingLine", "A 1 100 40\n", "A,A\n="},
    {"NoLineEndAtAll", "A 1 100 40 B 2 100 60", "A,A\n="},
    {"OnlyLineEnds", "\n\r\n\n", " , \n , \n , \n="},
    {"ClosingEmptyLine", "A 1 100 40\n\n", " ,A\n , \n=1"},
    {"FlightEndsAtNewNumber", "A 1 100 60\nA 2 100 49\nB 1 10 5\n", "A,A\nB,A\nB,B\n=1"},
    {"RepeatedNumbersNotAdjacent", "A 1 100 60\nB 1 100 60\nA 1 100 10\n\n",
     "B,A\nA,B\n ,A\n , \n=001"},
    {"HalfTruncates", "A 1 5 1\nB 1 5 2\nC 1 0 0\nD 1 1 -1\nE 1 -5 -3\n\n",
     "B,A\nC,B\nD,C\nE,D\n ,E\n , \n=10011"},
    {"OneLowDateIsEnough", "A 1 100 10\nA 2 100 90\nA 3 100 90\n\n", "A,A\nA,A\n ,A\n , \n=1"},
    {"CaseMatters", "a 1 100 90\nA 1 100 10\n\n", "A,a\n ,A\n , \n=01"},
    // The numbers kept by the empty line are those of A 2, already counted
    // with flight A; the empty lines themselves are never a low flight.
    {"EmptyLineBetweenFlights", "A 1 100 60\nA 2 100 10\n\nB 1 100 90\n\n",
     "A,A\n ,A\nB, \n ,B\n , \n=100"},
    {"EmptyLinesFormOneFlight", "A 1 100 40\n\n\n\nB 1 100 90\n\n",
     " ,A\n , \n , \nB, \n ,B\n , \n=100"},
    {"EmptyFirstLine", "\nA 1 100 40\n\n", "A, \n ,A\n , \n=01"},
    {"BlankFirstLineIsFlightWithEmptyNumber", "  \nA 1 100 40\n\n", "A,\n ,A\n , \n=01"},
    {"CrLf", "A 1 100 40\r\nA 2 100 60\r\nB 1 50 10\r\n\r\n", "A,A\nB,A\n ,B\n , \n=11"},
};

void PrintTo(const Eset& e, std::ostream* os) { *os << e.nev; }

class FelsoroloTest : public ::testing::TestWithParam<Eset> {};

TEST_P(FelsoroloTest, TraceAndVerdicts) { EXPECT_EQ(Felsorol(GetParam().adatok), GetParam().vart); }

INSTANTIATE_TEST_SUITE_P(Esetek, FelsoroloTest, ::testing::ValuesIn(kEsetek),
                         [](const auto& info) { return info.param.nev; });

// A write or a flush of the trace that fails ends the run: at each byte of
// the first trace line, "B,A\n", and at its flush.
TEST(FelsoroloDeathTest, FailedTraceEndsTheRun) {
  struct {
    std::size_t hibas;
    bool szinkron;
  } const esetek[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}};
  for (const auto& e : esetek) {
    Mappa mappa;
    const std::string nev = mappa.Ir("Adatok.txt", "A 1 100 40\nB 1 100 40\n\n");
    const auto fut = [&nev, &e] {
      Masik kimenet;
      kimenet.hibas = e.hibas;
      kimenet.szinkron = e.szinkron;
      Atiranyit a(&kimenet);
      Felsorolo t(nev);
      std::string atadott;
      Bejar(t, atadott);
    };
    EXPECT_EXIT(fut(), ::testing::ExitedWithCode(1), "^Irasi hiba\r?\n$") << e.hibas;
  }
  // A standard output without a buffer cannot be written either.
  Mappa mappa;
  const std::string nev = mappa.Ir("Adatok.txt", "A 1 100 40\n\n");
  const auto fut = [&nev] {
    Atiranyit a(nullptr);
    Felsorolo t(nev);
    std::string atadott;
    Bejar(t, atadott);
  };
  EXPECT_EXIT(fut(), ::testing::ExitedWithCode(1), "^Irasi hiba\r?\n$") << "no buffer";
}

TEST(FelsoroloEnded, NextEvaluatesNothing) {
  Mappa mappa;
  std::ostringstream kimenet;
  Atiranyit a(kimenet.rdbuf());
  Felsorolo t(mappa.Ir("Adatok.txt", "A 1 100 40\n"));
  t.First();
  ASSERT_TRUE(t.Current());
  ASSERT_TRUE(t.End());
  t.Next();
  EXPECT_FALSE(t.Current());
  EXPECT_TRUE(t.End());
  EXPECT_EQ(kimenet.str(), "A,A\n");
}

TEST(FelsoroloEnded, EndClosesTheFile) {
  Memoria eszkoz("A 1 100 40\nB 1 100 90\n");
  std::ostringstream kimenet;
  Atiranyit a(kimenet.rdbuf());
  Felsorolo t("Adatok.txt", eszkoz);
  t.First();
  EXPECT_FALSE(t.End());
  EXPECT_TRUE(eszkoz.nyitva);
  t.Next();
  EXPECT_TRUE(t.End());
  EXPECT_FALSE(eszkoz.nyitva);
  EXPECT_TRUE(t.End());
  EXPECT_EQ(eszkoz.zarasok, 1);
}

// The data file is read a block of 64 KiB at a time, one read each: a
// smaller block costs more system calls for the same file.
TEST(FelsoroloOlvasas, ReadsTheFileIn64KiBBlocks) {
  std::string adatok;
  for (int i = 0; adatok.size() < 200000; ++i) {
    adatok += 'F' + std::to_string(i / 3) + " 2026.03.01 180 90\n";
  }
  adatok += "\n";
  Memoria eszkoz(adatok);
  std::ostringstream kimenet;
  Atiranyit a(kimenet.rdbuf());
  Felsorolo t("Adatok.txt", eszkoz);
  t.First();
  while (!t.End()) t.Next();
  const std::size_t blokk = 65536;
  EXPECT_EQ(eszkoz.kert, blokk);
  // The last read finds the end of the file.
  EXPECT_EQ(eszkoz.olvasasok, (adatok.size() + blokk - 1) / blokk + 1);
}

}  // namespace
