#include "Infile.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Mappa.h"
#include "Memoria.h"
#include "Olvasok.h"

using namespace std::string_literals;

namespace {

class InfileTest : public ::testing::Test {
 protected:
  // Writes the data file and opens it, reading blokk bytes at a time.
  void Ir(std::string_view tartalom, std::size_t blokk = 64 * 1024) {
    x = std::make_unique<Infile>(blokk);
    x->Nyit(mappa.Ir("Adatok.txt", tartalom));
  }

  // The next record as "Jaratszam|Datum|Maxhely|Utasszam", or "EOF".
  std::string Olvas() {
    Statusz sf = norm;
    x->Read(rec, sf);
    return sf == abnorm ? "EOF" : Leir(rec);
  }

  Mappa mappa;
  std::unique_ptr<Infile> x;
  RepJarat rec;
};

TEST_F(InfileTest, LastLineWithoutLineEnd) {
  Ir("A 1 100 40\nB 2 50 10");
  EXPECT_EQ(Olvas(), "A|1|100|40");
  EXPECT_EQ(Olvas(), "B|2|50|10");
  EXPECT_EQ(Olvas(), "EOF");
  EXPECT_EQ(Olvas(), "EOF");
}

TEST_F(InfileTest, FinalLineEndIsNoEmptyLine) {
  Ir("A 1 100 40\n");
  EXPECT_EQ(Olvas(), "A|1|100|40");
  EXPECT_EQ(Olvas(), "EOF");
}

TEST_F(InfileTest, ClosingEmptyLineGivesMarker) {
  Ir("A 1 100 40\n\n");
  EXPECT_EQ(Olvas(), "A|1|100|40");
  EXPECT_EQ(Olvas(), " |1|100|40");
  EXPECT_EQ(Olvas(), "EOF");
}

TEST_F(InfileTest, EmptyFile) {
  Ir("");
  EXPECT_EQ(Olvas(), "EOF");
  EXPECT_EQ(Olvas(), "EOF");
}

TEST_F(InfileTest, FirstLinesStartFromNewRecord) {
  Ir("\n   \nA 1 100 40\n");
  EXPECT_EQ(Olvas(), " ||0|0");
  EXPECT_EQ(Olvas(), " ||0|0");
  EXPECT_EQ(Olvas(), "A|1|100|40");

  Ir("  \t \nA 1 100 40\n");
  rec = RepJarat{};
  EXPECT_EQ(Olvas(), "||0|0");
}

TEST_F(InfileTest, CrLfReadsLikeLf) {
  Ir("A 1 100 40\r\n\r\nB 2 50 10\r\n");
  EXPECT_EQ(Olvas(), "A|1|100|40");
  EXPECT_EQ(Olvas(), " |1|100|40");
  EXPECT_EQ(Olvas(), "B|2|50|10");
  EXPECT_EQ(Olvas(), "EOF");
}

TEST_F(InfileTest, CrWithoutLfIsPartOfTheLine) {
  // A lone CR at the very end is a line of whitespace, not an empty line.
  Ir("A 1 100 40\n\r");
  EXPECT_EQ(Olvas(), "A|1|100|40");
  EXPECT_EQ(Olvas(), "A|1|100|40");
  EXPECT_EQ(Olvas(), "EOF");
}

TEST_F(InfileTest, LinesOfSeveralMegabytes) {
  const std::string hosszu(5 << 20, 'x');
  Ir("A" + hosszu + " 1 100 40 " + hosszu + "\nB 2 " + hosszu + "7 3\n");
  EXPECT_EQ(Olvas(), "A" + hosszu + "|1|100|40");
  EXPECT_EQ(Olvas(), "B|2|0|40");
  EXPECT_EQ(Olvas(), "EOF");
}

TEST_F(InfileTest, ClosedOrNeverOpenedReadsNothing) {
  Infile soha;
  Statusz sf = norm;
  soha.Read(rec, sf);
  EXPECT_EQ(sf, abnorm);
  soha.Zar();

  Ir("A 1 100 40\nB 2 50 10\n");
  EXPECT_EQ(Olvas(), "A|1|100|40");
  x->Zar();
  x->Zar();
  EXPECT_EQ(Olvas(), "EOF");
}

TEST_F(InfileTest, SecondNyitReadsTheNewFileFromItsStart) {
  Ir("A 1 100 40\nB 2 50 10\n");
  EXPECT_EQ(Olvas(), "A|1|100|40");
  x->Nyit(mappa.Ir("Masik.txt", "C 3 30 3\n"));
  EXPECT_EQ(Olvas(), "C|3|30|3");
  EXPECT_EQ(Olvas(), "EOF");
}

// What the process writes to standard error before it ends; Windows ends
// the line with CR LF.
constexpr char kHibasFajl[] = "^Hibas fajlnev\r?\n$";

TEST_F(InfileTest, MissingFileEndsTheProcess) {
  EXPECT_EXIT(Infile().Nyit((mappa.Ut() / "nincs.txt").string()), ::testing::ExitedWithCode(1),
              kHibasFajl);
}

TEST_F(InfileTest, ReadErrorEndsTheProcess) {
  // A directory opens on POSIX systems, and its first read fails; Windows
  // refuses to open it.
  EXPECT_EXIT(
      {
        Infile konyvtar;
        konyvtar.Nyit(mappa.Ut().string());
        Statusz sf = norm;
        konyvtar.Read(rec, sf);
      },
      ::testing::ExitedWithCode(1), kHibasFajl);
}

TEST_F(InfileTest, FailedReadEndsTheProcess) {
  EXPECT_EXIT(
      {
        Memoria eszkoz("A 1 100 40\nB 2 50 10\n");
        eszkoz.darab = 11;
        eszkoz.hibas = 1;
        Infile hibas(eszkoz);
        hibas.Nyit("Adatok.txt");
        Statusz sf = norm;
        hibas.Read(rec, sf);
        if (sf == norm) hibas.Read(rec, sf);
      },
      ::testing::ExitedWithCode(1), kHibasFajl);
}

// The device as Infile sees it: each read hands over what it has at hand.
TEST(InfileEszkoz, ShortReadsAreContinued) {
  for (std::size_t darab : {1, 2, 3, 7}) {
    Memoria eszkoz("A 1 100 40\r\n\nBB 22 -5 +7 rest\nC");
    eszkoz.darab = darab;
    Infile x(eszkoz);
    x.Nyit("Adatok.txt");
    RepJarat rec;
    std::string olvasott;
    for (Statusz sf = norm; sf == norm;) {
      x.Read(rec, sf);
      olvasott += sf == norm ? Leir(rec) + "/" : "EOF";
    }
    EXPECT_EQ(olvasott, "A|1|100|40/ |1|100|40/BB|22|-5|7/C|22|-5|7/EOF") << darab;
  }
}

TEST(InfileEszkoz, LineIsDeliveredWithoutWaitingForMore) {
  Memoria eszkoz("A 1 100 40\nB 2 50 10\n");
  eszkoz.darab = 11;  // what a writer has sent so far: one line at a time
  Infile x(eszkoz);
  x.Nyit("Adatok.txt");
  RepJarat rec;
  Statusz sf = abnorm;
  x.Read(rec, sf);
  EXPECT_EQ(Leir(rec), "A|1|100|40");
  EXPECT_EQ(eszkoz.olvasasok, 1U);
  x.Read(rec, sf);
  EXPECT_EQ(Leir(rec), "B|2|50|10");
  EXPECT_EQ(eszkoz.olvasasok, 2U);
}

// A block size of 0 would read nothing at all: it is taken as 1.
TEST(InfileEszkoz, BlockSizeZeroReadsAsBlockSizeOne) {
  const std::string adatok = "A 1 100 40\r\n\nBB 22 -5 +7 rest\nC";
  std::string vart;
  Sima(adatok, vart);
  Memoria nulla;
  Infile x(nulla, 0);
  std::string kapott;
  Sajat(x, nulla, adatok, kapott);
  EXPECT_EQ(kapott, vart);
  Memoria egy;
  Infile y(egy, 1);
  kapott.clear();
  Sajat(y, egy, adatok, kapott);
  EXPECT_EQ(nulla.olvasasok, egy.olvasasok);
}

TEST(InfileEszkoz, ZarAndDestructionCloseTheFile) {
  Memoria eszkoz("A 1 100 40\n");
  {
    Infile x(eszkoz);
    x.Nyit("Adatok.txt");
    EXPECT_TRUE(eszkoz.nyitva);
    x.Zar();
    EXPECT_FALSE(eszkoz.nyitva);
    x.Zar();
    EXPECT_EQ(eszkoz.zarasok, 1);
    x.Nyit("Adatok.txt");
  }
  EXPECT_FALSE(eszkoz.nyitva);
  EXPECT_EQ(eszkoz.zarasok, 2);
}

// Each row is one data line, read after the line "P D 11 22", and the record
// it yields; fields that fail keep the values of P.
struct Sor {
  std::string sor;
  std::string rekord;
};

const std::vector<Sor> kSorok = {
    // Lines that end right after each field.
    {"A 7 100 40", "A|7|100|40"},
    {"A 7 100", "A|7|100|22"},
    {"A 7", "A|7|11|22"},
    {"A", "A|D|11|22"},
    {"A 7 x 5", "A|7|0|22"},
    {"A 7 2147483648 5", "A|7|2147483647|22"},
    {"A 7 -2147483649 5", "A|7|-2147483648|22"},
    {"A 7 99999999999999999999999 5", "A|7|2147483647|22"},
    // 2^64 + 1: a 64-bit accumulator that wraps would read 1.
    {"A 7 18446744073709551617 5", "A|7|2147483647|22"},
    {"A 7 -18446744073709551617 5", "A|7|-2147483648|22"},
    // Leading zeros, however many, make no number out of range.
    {"A 7 0000000000000000000100 60", "A|7|100|60"},
    {"A 7 100 -0000000000000000000000000060", "A|7|100|-60"},
    {"A 7 +0000000000000000000002147483647 00000000000000000000002147483648",
     "A|7|2147483647|2147483647"},
    // The same digits past 2^64 without them are.
    {"A 7 18446744073709551716 60", "A|7|2147483647|22"},
    {"A 7 2147483647 -2147483648", "A|7|2147483647|-2147483648"},
    {"A 7 -2147483648 5", "A|7|-2147483648|5"},
    {"A 7 -21474836480 5", "A|7|-2147483648|22"},
    {"A 7 1: 2", "A|7|1|0"},
    {"A 7 /9 2", "A|7|0|22"},
    {"A 7 100 40 extra words", "A|7|100|40"},
    {"A 7 100x 40", "A|7|100|0"},
    {"A 7 -100 +40", "A|7|-100|40"},
    {"A 7 -0 007", "A|7|0|7"},
    {"A 7 - 5", "A|7|0|22"},
    // One sign at most: a second one is no digit.
    {"A 7 +-5 3", "A|7|0|22"},
    {"A 7 --1 3", "A|7|0|22"},
    {"A 7 -+0 3", "A|7|0|22"},
    {"A 7 5 +-3", "A|7|5|0"},
    {"A 7 +", "A|7|0|22"},
    {"A 7 0x10 5", "A|7|0|0"},
    {"A 7 1.5 2", "A|7|1|0"},
    {"A 7 100 ", "A|7|100|22"},
    {"\t\v\f A\t7\v1\f2 ", "A|7|1|2"},
    {"A\r7 1 2", "A|7|1|2"},
    {"A 7 100 40\r", "A|7|100|40"},
    {"   ", "P|D|11|22"},
    {"\r", " |D|11|22"},
    {"\r\r", "P|D|11|22"},
    {"\r \r", "P|D|11|22"},
    {"A\x1a 7 1 2", "A\x1a|7|1|2"},
    {"\x1a", "\x1a|D|11|22"},
    {"\xef\xbb\xbf"
     "A 7 1 2",
     "\xef\xbb\xbf"
     "A|7|1|2"},
    {"", " |D|11|22"},
    {"\xc3\xa1\0B\xff 7 1 2"s, "\xc3\xa1\0B\xff|7|1|2"s},
};

void PrintTo(const Sor& s, std::ostream* os) { *os << ::testing::PrintToString(s.sor); }

class SorTest : public InfileTest, public ::testing::WithParamInterface<Sor> {};

TEST_P(SorTest, ReadYieldsRecord) {
  // Small blocks put block boundaries inside the line and its line end.
  for (std::size_t blokk : {1, 2, 3, 5, 64 * 1024}) {
    Ir("P D 11 22\n" + GetParam().sor + "\n", blokk);
    Olvas();
    EXPECT_EQ(Olvas(), GetParam().rekord) << "block size " << blokk;
    EXPECT_EQ(Olvas(), "EOF") << "block size " << blokk;
  }
}

// What extracting the record "P D 11 22" from sor leaves, as "record, stream
// state, rest of the input": through operator>>, or, with szabvany, through
// the standard extractions of the four fields.
std::string Kinyeres(const std::string& sor, bool szabvany) {
  RepJarat rec{"P", "D", 11, 22};
  std::istringstream ss(sor);
  if (szabvany) {
    ss >> rec.Jaratszam >> rec.Datum >> rec.Maxhely >> rec.Utasszam;
  } else {
    ss >> rec;
  }
  const std::ios::iostate allapot = ss.rdstate();
  ss.clear();
  return Leir(rec) + ", state " + std::to_string(allapot) + ", rest " +
         ::testing::PrintToString(sor.substr(static_cast<std::size_t>(ss.tellg())));
}

// operator>> is a stream extraction like any other: it must leave the
// record, the stream state and the read position as the standard extractions
// of the four fields do.
TEST_P(SorTest, ExtractionMatchesStandardStreams) {
  EXPECT_EQ(Kinyeres(GetParam().sor, false), Kinyeres(GetParam().sor, true));
}

// A stream already at its end extracts nothing, as a sentry that fails.
TEST(Extraction, StreamAtItsEndTakesNothing) {
  RepJarat sajat{"P", "D", 11, 22};
  std::istringstream s1("A 7 1 2");
  s1.setstate(std::ios::eofbit);
  s1 >> sajat;
  EXPECT_EQ(Leir(sajat), "P|D|11|22");
  EXPECT_EQ(s1.rdstate(), std::ios::eofbit | std::ios::failbit);
}

std::string SorNev(const ::testing::TestParamInfo<Sor>& info) {
  std::string nev;
  for (unsigned char c : info.param.sor) nev += std::isalnum(c) ? static_cast<char>(c) : '_';
  return std::to_string(info.index) + "_" + nev;
}

INSTANTIATE_TEST_SUITE_P(Sorok, SorTest, ::testing::ValuesIn(kSorok), SorNev);

// Whitespace is exactly what the standard streams take for it in the "C"
// locale, the six bytes " \t\n\v\f\r": every byte value, put between two
// fields, inside a number, and before the first field, reads as the plain
// reader reads it, through Infile and through operator>>.
TEST(Bajtok, EveryByteValueReadsAsStandardStreamsReadIt) {
  Memoria eszkoz;
  Infile x(eszkoz);
  for (int b = 0; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    for (const std::string& sor :
         {"A" + c + "B 1 2", "A D" + c + "7 8", "A D 1" + c + "2 3", c + "A D 1 2"}) {
      const std::string adatok = "P D 11 22\n" + sor + "\n";
      std::string vart;
      Sima(adatok, vart);
      std::string kapott;
      Sajat(x, eszkoz, adatok, kapott);
      EXPECT_EQ(kapott, vart) << "byte " << b << " in " << ::testing::PrintToString(sor);
      EXPECT_EQ(Kinyeres(sor, false), Kinyeres(sor, true)) << "byte " << b;
    }
  }
}

// A word of a line that lies whole in the block is scanned eight bytes at a
// time: every byte value at every place of words of 1 to 20 bytes, before
// the next field or at the end of the line, reads as the plain reader reads
// it, in a block that ends with the line's LF and in a larger one.
TEST(Bajtok, EveryByteValueAtEveryPlaceOfAWordReadsAsStandardStreamsReadIt) {
  Memoria nagy;
  Infile x(nagy);
  int hibak = 0;
  for (std::size_t hossz = 1; hossz <= 20; ++hossz) {
    for (std::size_t hely = 0; hely < hossz; ++hely) {
      for (int b = 0; b < 256 && hibak < 5; ++b) {
        std::string szo(hossz, 'W');
        szo[hely] = static_cast<char>(b);
        for (const std::string& sor : {szo + " 7 1 2", "A " + szo}) {
          const std::string adatok = "P D 11 22\n" + sor + "\n";
          std::string vart;
          Sima(adatok, vart);
          Memoria szuk;
          Infile y(szuk, adatok.size());
          for (auto [olvaso, eszkoz] : {std::pair{&x, &nagy}, std::pair{&y, &szuk}}) {
            std::string kapott;
            Sajat(*olvaso, *eszkoz, adatok, kapott);
            if (kapott != vart) {
              ++hibak;
              ADD_FAILURE() << ::testing::PrintToString(sor) << "\nexpected: " << vart
                            << "\n     got: " << kapott;
            }
          }
        }
      }
    }
  }
}

// A field copied in words still ends its string: c_str() holds the field
// and its terminating NUL, at every length.
TEST(Bajtok, FieldCopiedInWordsEndsItsString) {
  for (std::size_t hossz = 1; hossz <= 40; ++hossz) {
    Memoria eszkoz;
    Infile x(eszkoz);
    eszkoz.tartalom = std::string(hossz, 'J') + " " + std::string(hossz, 'D') + " 1 2\n";
    x.Nyit("Adatok.txt");
    RepJarat rec;
    Statusz sf = abnorm;
    x.Read(rec, sf);
    EXPECT_EQ(std::strlen(rec.Jaratszam.c_str()), hossz);
    EXPECT_EQ(std::strlen(rec.Datum.c_str()), hossz);
  }
}

// Every data file of up to kHossz bytes over an alphabet with one byte of
// each kind the line rules tell apart: a letter, a digit, the two signs,
// space, tab, CR, LF, 0x1A, which a Windows text stream takes for the end of
// the file, 0xA0, which some locales take for whitespace, and 0xFF, which is
// the end-of-file value when a signed char is taken for a byte. Each is read
// at several block sizes and compared with the plain reader.
#if defined(JARATOK_SANITIZE) || defined(JARATOK_EMULATOR)
constexpr int kHossz = 5;  // the sanitizers and emulators make each file many times slower
#else
constexpr int kHossz = 6;
#endif
constexpr char kAbece[] = {'A', '7', '-', '+', ' ', '\t', '\r', '\n', '\x1a', '\xa0', '\xff'};

TEST(InfileKisFajlok, EveryShortFileReadsAsAPlainReaderReadsIt) {
  const std::size_t blokkok[] = {1, 2, Infile::kBlokkmeret};
  Memoria eszkozok[std::size(blokkok)];
  std::vector<std::unique_ptr<Infile>> olvasok;
  for (std::size_t i = 0; i < std::size(blokkok); ++i) {
    olvasok.push_back(std::make_unique<Infile>(eszkozok[i], blokkok[i]));
  }
  int hibak = 0;
  long fajlok = 0;
  std::string adatok;
  std::string vart;
  std::string kapott;
  for (int hossz = 0; hossz <= kHossz && hibak < 5; ++hossz) {
    // Counts in base 11 through every file of this length.
    std::vector<std::size_t> jegyek(static_cast<std::size_t>(hossz), 0);
    for (bool tovabb = true; tovabb && hibak < 5; ++fajlok) {
      adatok.clear();
      for (std::size_t j : jegyek) adatok += kAbece[j];
      vart.clear();
      Sima(adatok, vart);
      for (std::size_t i = 0; i < std::size(blokkok); ++i) {
        kapott.clear();
        Sajat(*olvasok[i], eszkozok[i], adatok, kapott);
        if (kapott != vart) {
          ++hibak;
          ADD_FAILURE() << "file " << ::testing::PrintToString(adatok) << ", block size "
                        << blokkok[i] << "\nexpected: " << vart << "\n     got: " << kapott;
        }
      }
      tovabb = false;
      for (std::size_t& j : jegyek) {
        if (++j < std::size(kAbece)) {
          tovabb = true;
          break;
        }
        j = 0;
      }
    }
  }
  EXPECT_EQ(hibak, 0) << "after " << fajlok << " files";
}

// Every line of up to four bytes over one byte of each class the line rules
// tell apart (a digit, a letter, both signs, each of the six whitespace
// bytes, LF among them, and two high bytes), after a record whose values a
// failed field keeps, with and without a line end after it. At a block that
// holds the whole file each line is parsed where it lies; at blocks of 1 and
// 3 bytes it runs across them. Each record must be the one the standard
// streams extract.
constexpr char kOsztalyok[] = {'7',  'A',  '-',  '+',  ' ',    '\t',
                               '\v', '\f', '\r', '\n', '\xa0', '\xff'};

TEST(InfileRovidSorok, EveryLineOfUpToFourBytesReadsAsStandardExtraction) {
  const std::size_t blokkok[] = {1, 3, Infile::kBlokkmeret};
  Memoria eszkozok[std::size(blokkok)];
  std::vector<std::unique_ptr<Infile>> olvasok;
  for (std::size_t i = 0; i < std::size(blokkok); ++i) {
    olvasok.push_back(std::make_unique<Infile>(eszkozok[i], blokkok[i]));
  }
  int hibak = 0;
  std::string vart;
  std::string kapott;
  for (std::size_t hossz = 0; hossz <= 4 && hibak < 5; ++hossz) {
    std::vector<std::size_t> jegyek(hossz, 0);
    for (bool tovabb = true; tovabb && hibak < 5;) {
      std::string sor;
      for (std::size_t j : jegyek) sor += kOsztalyok[j];
      for (const std::string& adatok : {"P D 11 22\n" + sor + "\n", "P D 11 22\n" + sor}) {
        vart.clear();
        Sima(adatok, vart);
        for (std::size_t i = 0; i < std::size(blokkok); ++i) {
          kapott.clear();
          Sajat(*olvasok[i], eszkozok[i], adatok, kapott);
          if (kapott != vart) {
            ++hibak;
            ADD_FAILURE() << "file " << ::testing::PrintToString(adatok) << ", block size "
                          << blokkok[i] << "\nexpected: " << vart << "\n     got: " << kapott;
          }
        }
      }
      tovabb = false;
      for (std::size_t& j : jegyek) {
        if (++j < std::size(kOsztalyok)) {
          tovabb = true;
          break;
        }
        j = 0;
      }
    }
  }
  EXPECT_EQ(hibak, 0);
}

}  // namespace
