// Runs the built program as a process in a temporary folder and compares its
// standard output, standard error and exit status exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <locale>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "Mappa.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

struct Futas {
  std::string out;
  std::string err;
  int status = -1;  // POSIX: 128 + the signal for a program a signal ended
};

std::string Tartalom(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Whether an output is the one expected. Where it is not, tells the first
// byte that differs, with some bytes around it: a diff of outputs of
// hundreds of kilobytes would take the test's memory and time.
::testing::AssertionResult Azonos(const std::string& kapott, const std::string& vart) {
  if (kapott == vart) return ::testing::AssertionSuccess();
  const auto i = static_cast<std::size_t>(
      std::mismatch(kapott.begin(), kapott.end(), vart.begin(), vart.end()).first - kapott.begin());
  const auto korul = [i](const std::string& s) {
    return ::testing::PrintToString(s.substr(i < 40 ? 0 : i - 40, 80));
  };
  return ::testing::AssertionFailure()
         << "the output differs first at byte " << i << ": " << kapott.size()
         << " bytes, around it " << korul(kapott) << "; expected " << vart.size()
         << " bytes, around it " << korul(vart);
}

std::string Idezve(const fs::path& p) { return '"' + p.string() + '"'; }

// Output as the program writes it on this platform: text, so that Windows
// ends each line with CR LF.
std::string Szoveg(const std::string& s) {
#ifdef _WIN32
  std::string t;
  for (char c : s) {
    if (c == '\n') t += '\r';
    t += c;
  }
  return t;
#else
  return s;
#endif
}

// The program as a shell starts it: through the emulator in a cross build.
std::string ProgramParancs() {
#ifdef JARATOK_EMULATOR
  return JARATOK_EMULATOR " " + Idezve(JARATOK_BIN);
#else
  return Idezve(JARATOK_BIN);
#endif
}

// How a run is started, beyond the folder.
struct Inditas {
  // Where standard output goes, captured if empty: a file, or a redirection
  // of the shell's such as ">>Adatok.txt".
  std::string ki;
  std::string korlat = ":";  // POSIX: a shell command run first, in the program's process
  bool stdinZarva = false;   // POSIX: standard input closed, not /dev/null
  // POSIX: redirections applied after the others, such as ">&5".
  std::string atiranyitas{};
  // POSIX: seconds after which a run that has not ended counts as hung and
  // is killed. Most runs here take well under one, also under an emulator;
  // the guard stays far above that on a machine loaded many times over.
  int hatarido = 60;
  std::string elotag{};  // POSIX: a command the program runs under, such as strace
  // POSIX: run as uid and gid 65534, nobody, where the tests run as root.
  bool idegen = false;
  std::string program{};  // the command that starts the program, if not the built one
};

#ifndef _WIN32
// The user the tests drop to where they run as root, for whom file
// permissions hold.
constexpr uid_t kIdegen = 65534;
#endif

#ifndef _WIN32
// Runs parancs with sh in a process group of its own and returns its wait
// status; once hatarido seconds have passed, kills the whole group first.
// The wait is for the shell itself, so no signal can be lost to a guard.
// SIGPIPE starts at its default, whatever the tests inherited; with idegen,
// as root, the shell runs as nobody.
int Shell(const std::string& parancs, int hatarido, bool idegen = false) {
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    if (idegen && getuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kIdegen) != 0 || setuid(kIdegen) != 0)) {
      _exit(126);
    }
    execl("/bin/sh", "sh", "-c", parancs.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return -1;
  setpgid(pid, pid);
  const auto vege = std::chrono::steady_clock::now() + std::chrono::seconds(hatarido);
  int st = 0;
  for (;;) {
    const pid_t kesz = waitpid(pid, &st, WNOHANG);
    if (kesz == pid) return st;
    if (kesz < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > vege) {
      kill(-pid, SIGKILL);
      while (waitpid(pid, &st, 0) < 0) {
        if (errno != EINTR) return -1;
      }
      return st;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
#endif

// Runs the program in dir through the shell, with "ignored Adatok2.txt" as
// arguments.
Futas Futtat(const Mappa& dir, const Inditas& i = {}) {
  const fs::path out = dir.Ut() / "stdout";
  const fs::path err = dir.Ut() / "stderr";
  const std::string cel = i.ki.empty() ? "> " + Idezve(out) : i.ki[0] == '>' ? i.ki : "> " + i.ki;
  const std::string program = (i.program.empty() ? ProgramParancs() : i.program) +
                              " ignored Adatok2.txt " + cel + " 2> " + Idezve(err);
  Futas f;
#ifdef _WIN32
  // cmd.exe drops the first and the last quote of the line.
  const std::string parancs = "\"cd /d " + Idezve(dir.Ut()) + " && " + program + " < NUL\"";
  // -1 is a command interpreter that could not be started, never a status
  // of the program's: under wine that happens now and then. Tried again.
  f.status = std::system(parancs.c_str());
  for (int proba = 1; proba < 3 && f.status == -1; ++proba) f.status = std::system(parancs.c_str());
#else
  const std::string parancs = "cd " + Idezve(dir.Ut()) + " && (" + i.korlat + " && exec " +
                              i.elotag + " " + program + (i.stdinZarva ? " <&-" : " < /dev/null") +
                              " " + i.atiranyitas + ")";
  const int st = Shell(parancs, i.hatarido, i.idegen);
  // The shell gives 128 + the signal for a program a signal ended.
  if (st != -1 && WIFEXITED(st)) f.status = WEXITSTATUS(st);
#endif
  if (i.ki.empty()) f.out = Tartalom(out);
  f.err = Tartalom(err);
  return f;
}

std::string Eredmeny(int db) {
  return std::to_string(db) + " db jaratnal fordul elo\n alacsony kihasznaltsag\n";
}

enum class Fajl { kAdatok, kNincs, kKonyvtar };

struct Eset {
  std::string nev;
  Fajl fajl;
  std::string adatok;  // the contents of Adatok.txt, with Fajl::kAdatok
  std::string ki;
  std::string hiba;
  int statusz;
  bool stdinZarva = false;  // run with standard input closed (POSIX only)
  // POSIX: the locale the run asks for in LANG and LC_ALL, and whether it is
  // one that exists; a row whose locale should exist but is not installed
  // skips.
  std::string nyelv{};
  bool letezik = true;
};

void PrintTo(const Eset& e, std::ostream* os) { *os << e.nev; }

const std::string kHosszu(100000, 'L');

// More low-occupancy flights than a 16-bit count holds, and a count that
// groups its digits under many locales: flights A and B by turns, each of
// one date, a few hundred kilobytes.
constexpr int kSok = 70000;

// n flights, A and B by turns, each of one low-occupancy date.
std::string SokJarat(int n = kSok) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i % 2 == 0 ? "A 1 2 0\n" : "B 1 2 0\n";
  return s + "\n";
}

// Their trace, after a flight numbered elozo whose last record came first.
std::string SokJaratNyom(int n = kSok, const std::string& elozo = "") {
  std::string s = elozo.empty() ? "" : "A," + elozo + "\n";
  for (int i = 1; i < n; ++i) s += i % 2 == 0 ? "A,B\n" : "B,A\n";
  return s + " ,B\n , \n";
}

const std::string kSokJarat = SokJarat();
const std::string kSokJaratKi = "Hello world!\n" + SokJaratNyom() + Eredmeny(kSok);

const std::vector<Eset> kEsetek = {
    {"WorkedExample", Fajl::kAdatok, "A 1 100 40\nA 2 100 60\nB 1 50 10\n\n",
     "Hello world!\nA,A\nB,A\n ,B\n , \n" + Eredmeny(2), "", 0},
    {"WithoutClosingEmptyLineLastFlightIsNotCounted", Fajl::kAdatok,
     "A 1 100 40\nA 2 100 60\nB 1 50 10\n", "Hello world!\nA,A\nB,A\nB,B\n" + Eredmeny(1), "", 0},
    // The one low flight runs to the end of the file: not counted.
    {"SingleLowFlightWithoutClosingLine", Fajl::kAdatok, "A 1 100 40\n",
     "Hello world!\nA,A\n" + Eredmeny(0), "", 0},
    {"EmptyFileCountsZero", Fajl::kAdatok, "", "Hello world!\n" + Eredmeny(0), "", 0},
    {"EmptyLineBetweenFlightsDoesNotCountTwice", Fajl::kAdatok,
     "A 1 100 60\nA 2 100 10\n\nB 1 100 90\n\n",
     "Hello world!\nA,A\n ,A\nB, \n ,B\n , \n" + Eredmeny(1), "", 0},
    // Bytes a Windows text stream would take as line ends or file ends.
    {"InputIsBytes", Fajl::kAdatok,
     "\xef\xbb\xbf"
     "A 1 100 40\r\r\nA\x1a 1 1 1\n\x1a\n\r\n",
     "Hello world!\nA\x1a,\xef\xbb\xbf"
     "A\n\x1a,A\x1a\n ,\x1a\n , \n" +
         Eredmeny(1),
     "", 0},
    {"TraceLinesLongerThanAnyBuffer", Fajl::kAdatok, kHosszu + " 1 100 10\n\n",
     "Hello world!\n ," + kHosszu + "\n , \n" + Eredmeny(1), "", 0},
    // The data file then opens as descriptor 0, which is no failure.
    {"ClosedStandardInput", Fajl::kAdatok, "A 1 100 40\n\n",
     "Hello world!\n ,A\n , \n" + Eredmeny(1), "", 0, true},
    {"CountPast65536", Fajl::kAdatok, kSokJarat, kSokJaratKi, "", 0},
    // The user's locale changes no byte: no grouped digits, no failure.
    {"CountUnderAUsLocale", Fajl::kAdatok, kSokJarat, kSokJaratKi, "", 0, false, "en_US.UTF-8"},
    {"CountUnderAHungarianLocale", Fajl::kAdatok, kSokJarat, kSokJaratKi, "", 0, false,
     "hu_HU.UTF-8"},
    {"CountUnderALocaleThatDoesNotExist", Fajl::kAdatok, kSokJarat, kSokJaratKi, "", 0, false,
     "xx_XX.UTF-8", false},
    {"MissingFile", Fajl::kNincs, "", "Hello world!\n", "Hibas fajlnev\n", 1},
    // A directory opens on POSIX systems, and its first read fails.
    {"UnreadableFileIsNoCount", Fajl::kKonyvtar, "", "Hello world!\n", "Hibas fajlnev\n", 1},
};

// Whether the C++ library finds the locale named nev.
bool VanNyelv(const std::string& nev) {
  try {
    std::locale l(nev);
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

class Program : public ::testing::TestWithParam<Eset> {};

TEST_P(Program, OutputErrorsAndStatus) {
  const Eset& e = GetParam();
#ifdef _WIN32
  if (e.stdinZarva) GTEST_SKIP() << "cmd.exe cannot start a program with standard input closed";
  if (!e.nyelv.empty()) GTEST_SKIP() << "locales are chosen here by POSIX environment variables";
#endif
  if (!e.nyelv.empty() && e.letezik && !VanNyelv(e.nyelv)) {
    GTEST_SKIP() << "locale " << e.nyelv << " is not installed (Debian: locales-all)";
  }
  Mappa dir;
  if (e.fajl == Fajl::kAdatok) dir.Ir("Adatok.txt", e.adatok);
  if (e.fajl == Fajl::kKonyvtar) fs::create_directory(dir.Ut() / "Adatok.txt");
  Inditas i;
  i.stdinZarva = e.stdinZarva;
  if (!e.nyelv.empty()) i.korlat = "export LANG=" + e.nyelv + " LC_ALL=" + e.nyelv;
  const Futas f = Futtat(dir, i);
  EXPECT_TRUE(Azonos(f.out, Szoveg(e.ki)));
  EXPECT_EQ(f.err, Szoveg(e.hiba));
  EXPECT_EQ(f.status, e.statusz);
}

INSTANTIATE_TEST_SUITE_P(Esetek, Program, ::testing::ValuesIn(kEsetek),
                         [](const auto& info) { return info.param.nev; });

// Standard output and the data file, each set up so, then the run: refused
// where output is the data file itself, as a regular file the program would
// read back without end, and run normally where it is not.
struct KimenetAdat {
  std::string nev;
  std::string ki;  // the redirection of standard output
  bool elutasit;   // "Hibas fajlnev", status 1, nothing written
  // Sets up the folder beyond Adatok.txt, or returns a reason to skip.
  std::function<const char*(const Mappa&, Inditas&)> elokeszit;
  // Files of the folder and what each holds after the run.
  std::vector<std::pair<std::string, std::string>> utana;
};

void PrintTo(const KimenetAdat& k, std::ostream* os) { *os << k.nev; }

const std::string kAdat = "A 1 100 40\n\n";
const std::string kKimenet = "Hello world!\n ,A\n , \n" + Eredmeny(1);

const char* Semmi(const Mappa&, Inditas&) { return nullptr; }

const std::vector<KimenetAdat> kKimenetAdat = {
    {"Appended", ">>Adatok.txt", true, Semmi, {{"Adatok.txt", kAdat}}},
    // The shell empties the file before the program starts.
    {"WrittenOver", ">Adatok.txt", true, Semmi, {{"Adatok.txt", ""}}},
    {"AppendedThroughAHardLink",
     ">>masolat",
     true,
     [](const Mappa& dir, Inditas&) -> const char* {
       fs::create_hard_link(dir.Ut() / "Adatok.txt", dir.Ut() / "masolat");
       return nullptr;
     },
     {{"Adatok.txt", kAdat}, {"masolat", kAdat}}},
    {"AppendedThroughASymbolicLink",
     ">>kapcsolat",
     true,
     [](const Mappa& dir, Inditas&) -> const char* {
#ifdef _WIN32
       (void)dir;
       return "symbolic links need privileges on Windows";
#else
       fs::create_symlink("Adatok.txt", dir.Ut() / "kapcsolat");
       return nullptr;
#endif
     },
     {{"Adatok.txt", kAdat}}},
    // The name is followed: the file the link names is the data.
    {"DataFileIsASymbolicLinkToTheOutput",
     ">>valodi",
     true,
     [](const Mappa& dir, Inditas&) -> const char* {
#ifdef _WIN32
       (void)dir;
       return "symbolic links need privileges on Windows";
#else
       fs::remove(dir.Ut() / "Adatok.txt");
       dir.Ir("valodi", kAdat);
       fs::create_symlink("valodi", dir.Ut() / "Adatok.txt");
       return nullptr;
#endif
     },
     {{"valodi", kAdat}}},
    {"AnotherFileOfTheSameBytes",
     ">>masik",
     false,
     [](const Mappa& dir, Inditas&) -> const char* {
       dir.Ir("masik", kAdat);
       return nullptr;
     },
     {{"Adatok.txt", kAdat}, {"masik", kAdat + Szoveg(kKimenet)}}},
    // Only a regular file is read back: the null device is both the data
    // file and standard output here, and the run counts its empty data.
    {"NullDeviceAsBoth",
     ">/dev/null",
     false,
     [](const Mappa& dir, Inditas&) -> const char* {
#ifdef _WIN32
       (void)dir;
       return "no /dev/null to link to on Windows";
#else
       fs::remove(dir.Ut() / "Adatok.txt");
       fs::create_symlink("/dev/null", dir.Ut() / "Adatok.txt");
       return nullptr;
#endif
     },
     {}},
    // The first file of two fresh tmpfs mounts has the same number on
    // each: one file only where the device is the same too. Mounted in a
    // mount namespace of the run's own, which ends with it; the program's
    // output there is shown on the captured standard output.
    {"SameFileNumberOnAnotherFileSystem",
     "",
     false,
     [](const Mappa& dir, Inditas& i) -> const char* {
#ifdef __linux__
       fs::create_directory(dir.Ut() / "a");
       fs::create_directory(dir.Ut() / "b");
       const std::string proba = "cd " + Idezve(dir.Ut()) +
                                 " && unshare -m sh -c 'mount -t tmpfs tmpfs a' >/dev/null 2>&1";
       if (std::system(proba.c_str()) != 0) return "cannot mount a tmpfs in a mount namespace here";
       i.program =
           "unshare -m sh -c 'mount -t tmpfs tmpfs a && mount -t tmpfs tmpfs b &&"
           " cp Adatok.txt a/ && : >b/ki &&"
           " [ \"$(stat -c %d a/Adatok.txt)\" != \"$(stat -c %d b/ki)\" ] &&"
           " [ \"$(stat -c %i a/Adatok.txt)\" = \"$(stat -c %i b/ki)\" ] || exit 77;"
           " cd a && \"$@\" >>../b/ki 2>&1; s=$?; cat ../b/ki; exit $s' sh " +
           ProgramParancs();
       return nullptr;
#else
       (void)dir;
       (void)i;
       return "mount namespaces and tmpfs are Linux's";
#endif
     },
     {}},
};

class KimenetAdatTest : public ::testing::TestWithParam<KimenetAdat> {};

TEST_P(KimenetAdatTest, DataFileAsStandardOutputIsRefused) {
  const KimenetAdat& e = GetParam();
  Mappa dir;
  dir.Ir("Adatok.txt", kAdat);
  Inditas i;
  i.ki = e.ki;
#ifndef _WIN32
  // A program that reads its own output ends at the limit, by SIGXFSZ.
  i.korlat = "ulimit -f 2000";
#endif
  if (const char* ok = e.elokeszit(dir, i)) GTEST_SKIP() << ok;
  const Futas f = Futtat(dir, i);
  if (f.status == 77 && !i.program.empty()) GTEST_SKIP() << "the two files have different numbers";
  if (e.elutasit) {
    EXPECT_EQ(f.err, Szoveg("Hibas fajlnev\n"));
    EXPECT_EQ(f.status, 1);
  } else {
    EXPECT_EQ(f.err, "");
    EXPECT_EQ(f.status, 0);
  }
  if (e.ki.empty()) {
    EXPECT_EQ(f.out, Szoveg(kKimenet));
  }
  for (const auto& [nev, vart] : e.utana) {
    EXPECT_EQ(Tartalom(dir.Ut() / nev), vart) << nev;
  }
}

INSTANTIATE_TEST_SUITE_P(Kimenetek, KimenetAdatTest, ::testing::ValuesIn(kKimenetAdat),
                         [](const auto& info) { return info.param.nev; });

// Two adjacent flights whose numbers differ as little as they can: each is a
// flight of its own, so both are judged and counted.
struct Par {
  std::string nev;
  std::string elso;
  std::string masodik;
};

void PrintTo(const Par& p, std::ostream* os) { *os << p.nev; }

const std::vector<Par> kParok = {
    {"SameFirstByte", "MA101", "MA102"},
    {"SecondIsLonger", "AB", "ABC"},
    {"SecondIsShorter", "ABC", "AB"},
    {"LastByteDiffers", "W62201", "W62202"},
    {"OnlyTheCaseDiffers", "lh1335", "LH1335"},
    {"OneByteEach", "A", "B"},
    {"DifferOnlyInAHighByte", "A\xc3\xa1", "A\xc3\xa9"},
};

class Csoportositas : public ::testing::TestWithParam<Par> {};

TEST_P(Csoportositas, AdjacentFlightsAreTwoFlights) {
  const Par& p = GetParam();
  Mappa dir;
  dir.Ir("Adatok.txt", p.elso + " 1 100 10\n" + p.masodik + " 1 100 10\n\n");
  const Futas f = Futtat(dir);
  EXPECT_EQ(f.out, Szoveg("Hello world!\n" + p.masodik + "," + p.elso + "\n ," + p.masodik +
                          "\n , \n" + Eredmeny(2)));
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(f.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Parok, Csoportositas, ::testing::ValuesIn(kParok),
                         [](const auto& info) { return info.param.nev; });

// A first line of blanks fails at its flight number, which keeps the empty
// one a new record has: a flight numbered "" with 0 seats, which the empty
// line after it, numbered " ", ends.
TEST(ProgramOutput, EmptyFlightNumberNextToTheBlankOne) {
  Mappa dir;
  dir.Ir("Adatok.txt", " \t\n\nA 1 100 10\n\n");
  const Futas f = Futtat(dir);
  EXPECT_EQ(f.out, Szoveg("Hello world!\n ,\nA, \n ,A\n , \n" + Eredmeny(1)));
  EXPECT_EQ(f.status, 0);
}

// Writes Adatok.txt as eleje, then zero bytes up to offset hossz, then vege. The
// zeros are a hole that takes no disk space where the file system allows.
void NagyFajl(const Mappa& dir, const std::string& eleje, std::uint64_t hossz,
              const std::string& vege) {
  std::ofstream f(dir.Ut() / "Adatok.txt", std::ios::binary);
  f << eleje;
  f.seekp(static_cast<std::streamoff>(hossz));
  f << vege;
}

// On a 32-bit system a flight number cannot grow past 2 GiB, the longest
// string there can be: that is running out of memory too.
TEST(ProgramOutput, FlightNumberLongerThanAnyStringIsOutOfMemory) {
  if (std::string().max_size() > std::uint64_t{1} << 32) {
    GTEST_SKIP() << "std::string::max_size() is beyond any file a test can write";
  }
  Mappa dir;
  NagyFajl(dir, "A", std::string().max_size(), "Z");
  Inditas i;
  i.hatarido = 600;  // 2 GiB to read, some ten seconds under an emulator
  const Futas f = Futtat(dir, i);
  EXPECT_EQ(f.out, Szoveg("Hello world!\n"));
  EXPECT_EQ(f.err, Szoveg("Nincs eleg memoria\n"));
  EXPECT_EQ(f.status, 1);
}

TEST(ProgramOutput, FailedOutputIsAnError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  Mappa dir;
  dir.Ir("Adatok.txt", "A 1 100 40\n\n");
  const Futas f = Futtat(dir, {"/dev/full"});
  EXPECT_EQ(f.err, "Irasi hiba\n");
  EXPECT_EQ(f.status, 1);
}

// Where a library preloaded into the program can stand in for its writes,
// or why it cannot here.
const char* NincsFelig() {
#if defined(JARATOK_FELIG)
  return nullptr;
#elif defined(JARATOK_EMULATOR)
  return "the program is static under qemu-user: LD_PRELOAD loads nothing into it";
#elif defined(JARATOK_SANITIZE)
  return "AddressSanitizer's runtime must be the first library loaded, before LD_PRELOAD's";
#else
  return "the library that makes a write stop part-way is preloaded by Linux's LD_PRELOAD";
#endif
}

// Standard output is a file on a disk that fills for a moment: the first
// trace line's write takes half the line, and the write of the rest fails
// once, although later ones would succeed. The rest of the line is not
// lost without a word: the run ends there.
TEST(ProgramOutput, WriteThatFailsAfterAPartialOneIsAnError) {
#if defined(__linux__) && !defined(JARATOK_FELIG) && !defined(JARATOK_EMULATOR) && \
    !defined(JARATOK_SANITIZE)
  FAIL() << "a native Linux build makes the library tests/Felig.cpp, but this one was not "
            "handed its path (JARATOK_FELIG)";
#endif
  if (const char* ok = NincsFelig()) GTEST_SKIP() << ok;
#ifdef JARATOK_FELIG
  Mappa dir;
  // LD_PRELOAD takes no path with a blank or a colon: a copy in the folder.
  const fs::path felig = dir.Ut() / "felig.so";
  fs::copy_file(JARATOK_FELIG, felig);
  if (felig.string().find_first_of(" :") != std::string::npos) {
    GTEST_SKIP() << "LD_PRELOAD cannot name " << felig << ", which holds a blank or a colon";
  }
  dir.Ir("Adatok.txt", "ABCDEFGH 1 100 40\n\n");
  // The greeting is the first write; the trace line " ,ABCDEFGH\n" the second.
  const Futas f = Futtat(dir, {"", "export LD_PRELOAD=" + felig.string() + " JARATOK_FELIG=2"});
  EXPECT_EQ(f.out, "Hello world!\n ,ABC");
  EXPECT_EQ(f.err, "Irasi hiba\n");
  EXPECT_EQ(f.status, 1);
#endif
}

#ifndef _WIN32

// The greeting and the trace fill standard output up to the file size limit,
// so that only the write of the result fails.
TEST(ProgramOutput, FailedResultWriteIsAnError) {
  Mappa dir;
  // The limit's unit is the shell's own: measure it. It is large enough for
  // the files a coverage build writes as the program ends.
  const std::string korlat = "trap '' XFSZ && ulimit -f 4096";
  const std::string probe = "cd " + Idezve(dir.Ut()) + " && (" + korlat +
                            " && exec head -c 10000000 /dev/zero) > probe 2> /dev/null";
  ASSERT_NE(std::system(probe.c_str()), -1);
  const auto hatar = static_cast<std::size_t>(fs::file_size(dir.Ut() / "probe"));
  ASSERT_GT(hatar, 40U);
  // Output: the greeting (13 bytes), " ,<flight>\n" and " , \n".
  const std::string jarat(hatar - 13 - 3 - 4, 'J');
  dir.Ir("Adatok.txt", jarat + " 1 100 40\n\n");
  const Futas f = Futtat(dir, {"", korlat});
  EXPECT_EQ(f.out, "Hello world!\n ," + jarat + "\n , \n");
  EXPECT_EQ(f.err, "Irasi hiba\n");
  EXPECT_EQ(f.status, 1);
}

// A FIFO as Adatok.txt: opening it waits for a writer.
void Fifo(const Mappa& dir) { ASSERT_EQ(mkfifo((dir.Ut() / "Adatok.txt").c_str(), 0600), 0); }

TEST(ProgramOutput, FailedGreetingEndsTheRunBeforeTheFileIsOpened) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  Mappa dir;
  Fifo(dir);
  // Should the program open the FIFO, it waits there until it is killed.
  const Futas f = Futtat(dir, {"/dev/full"});
  EXPECT_EQ(f.err, "Irasi hiba\n");
  EXPECT_EQ(f.status, 1);
}

// Where an address-space limit makes allocations fail in the program itself,
// or why a test of it cannot run here.
const char* NincsMemoriakorlat() {
#ifndef __linux__
  return "an address-space limit (ulimit -v) is set on Linux only";
#endif
#ifdef JARATOK_SANITIZE
  return "AddressSanitizer cannot start under an address-space limit";
#endif
#ifdef JARATOK_EMULATOR
  return "ulimit -v would limit the emulator, which needs more than the program";
#endif
  return nullptr;
}

// An address-space limit a few times what the program needs to start, so
// that a line without end from /dev/zero exhausts it after little work:
// a few tens of megabytes read, a tenth of a second on a quiet machine.
constexpr char kMemoriakorlat[] = "ulimit -v 40000";

TEST(ProgramOutput, OutOfMemoryIsAnError) {
  if (const char* ok = NincsMemoriakorlat()) GTEST_SKIP() << ok;
  Mappa dir;
  // One line without end, and no whitespace to end its flight number.
  fs::create_symlink("/dev/zero", dir.Ut() / "Adatok.txt");
  const Futas f = Futtat(dir, {"", kMemoriakorlat});
  EXPECT_EQ(f.out, "Hello world!\n");
  EXPECT_EQ(f.err, "Nincs eleg memoria\n");
  EXPECT_EQ(f.status, 1);
}

// Memory can run out anywhere after the program has started, even where the
// exception that would carry the failure cannot be made. The limits run from
// where the program counts down, in 8 KiB steps, to where it is not even
// loaded: each run is either not loaded (status 126 or 127, nothing
// written), or ends with the message and status 1 after a part of the
// output, or counts.
TEST(ProgramOutput, OutOfMemoryAtAnyLimitIsAnError) {
  if (const char* ok = NincsMemoriakorlat()) GTEST_SKIP() << ok;
#ifdef JARATOK_COVERAGE
  GTEST_SKIP() << "a coverage build writes its counts as it ends, and crashes there when memory is "
                  "that short";
#endif
  Mappa dir;
  // Flight numbers of 1 KB up to 256 KB: the run needs more memory as it
  // goes, so that it runs out at every stage.
  std::string adatok;
  for (std::size_t n = 1000; n <= 256000; n *= 2) adatok += std::string(n, 'F') + " 1 100 10\n";
  dir.Ir("Adatok.txt", adatok + "\n");
  const Futas teljes = Futtat(dir);
  ASSERT_EQ(teljes.status, 0);
  const auto korlattal = [&dir](long kib) {
    Inditas i;
    i.korlat = "ulimit -v " + std::to_string(kib);
    return Futtat(dir, i);
  };
  // The least limit that lets it count, to 8 KiB.
  long also = 1024;
  long felso = 4096;
  for (; korlattal(felso).status != 0; felso *= 2) {
    also = felso;
    ASSERT_LT(felso, 1L << 22) << "no limit up to 4 GiB lets the program count";
  }
  while (felso - also > 8) {
    const long kozep = (also + felso) / 2;
    (korlattal(kozep).status == 0 ? felso : also) = kozep;
  }
  int betoltetlen = 0;  // runs in a row that were not loaded
  int elfogyott = 0;
  for (long kib = felso + 64; betoltetlen < 8 && kib > 0; kib -= 8) {
    const Futas f = korlattal(kib);
    SCOPED_TRACE("ulimit -v " + std::to_string(kib));
    if ((f.status == 126 || f.status == 127) && f.out.empty()) {
      ++betoltetlen;
      continue;
    }
    betoltetlen = 0;
    if (f.status == 0) {
      EXPECT_TRUE(Azonos(f.out, teljes.out));
      continue;
    }
    ++elfogyott;
    EXPECT_EQ(f.status, 1) << "standard error: " << f.err;
    EXPECT_EQ(f.err, "Nincs eleg memoria\n");
    EXPECT_TRUE(Azonos(f.out, teljes.out.substr(0, f.out.size())));
  }
  EXPECT_GT(elfogyott, 0) << "no limit ran out of memory";
}

// A wait for a pipe or a FIFO to move, or a hang: a minute, far beyond what
// a loaded machine or an emulator takes for the few bytes each wait is for.
constexpr auto kVarakozas = std::chrono::seconds(60);

// Reads from fd until it has n bytes, the end, or the wait is over.
std::string Olvas(int fd, std::size_t n) {
  const auto vege = std::chrono::steady_clock::now() + kVarakozas;
  std::string s;
  char puffer[4096];
  while (s.size() < n) {
    const auto hatra = std::chrono::duration_cast<std::chrono::milliseconds>(
        vege - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (hatra.count() <= 0 || poll(&p, 1, static_cast<int>(hatra.count())) <= 0) break;
    const ssize_t k = read(fd, puffer, std::min(sizeof puffer, n - s.size()));
    if (k <= 0) break;
    s.append(puffer, static_cast<std::size_t>(k));
  }
  return s;
}

// Opens the FIFO's writing end once a reader has opened the other, or gives
// -1 when none has within the wait.
int IroVeg(const fs::path& fifo) {
  const auto vege = std::chrono::steady_clock::now() + kVarakozas;
  for (;;) {
    // Without a reader a non-blocking open fails at once (ENXIO).
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (std::chrono::steady_clock::now() > vege) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The program running in dir on a FIFO Adatok.txt, its standard output a
// pipe read through Olvas, and the FIFO's writer. A program that does not
// end when it should is killed.
class FifoFutas {
 public:
  explicit FifoFutas(const Mappa& dir) : fifo(dir.Ut() / "Adatok.txt") {
    Fifo(dir);
    // The shell tells its process number, which exec hands to the program.
    const std::string parancs =
        "cd " + Idezve(dir.Ut()) + " && echo $$ && exec " + ProgramParancs();
    ki = popen(parancs.c_str(), "r");
    if (ki == nullptr) return;
    std::string sor;
    for (std::string c; (c = ::Olvas(fileno(ki), 1)) != "\n" && !c.empty();) sor += c;
    pid = std::atoi(sor.c_str());
  }
  ~FifoFutas() {
    if (adatok >= 0) close(adatok);
    if (ki == nullptr) return;
    // The test has failed before the end: the program may still wait.
    if (pid > 0) kill(pid, SIGKILL);
    pclose(ki);
  }
  FifoFutas(const FifoFutas&) = delete;
  FifoFutas& operator=(const FifoFutas&) = delete;

  // The next n bytes of the program's output, or fewer after the wait.
  std::string Olvas(std::size_t n) { return ki == nullptr ? "" : ::Olvas(fileno(ki), n); }
  // Sends s as the FIFO's writer, opening it the first time.
  bool Kuld(std::string_view s) {
    if (adatok < 0) adatok = IroVeg(fifo);
    return adatok >= 0 && write(adatok, s.data(), s.size()) == static_cast<ssize_t>(s.size());
  }
  // Closes the writer's end; returns the program's exit status once it has
  // ended, after the rest of its output, up to n bytes, went into maradek.
  int Vege(std::string& maradek, std::size_t n = 1000) {
    close(std::exchange(adatok, -1));
    maradek = Olvas(n);
    // The program ends with its output; one whose output has not ended
    // within the wait hangs, and is killed.
    if (pid > 0 && !Vegig()) kill(pid, SIGKILL);
    return pclose(std::exchange(ki, nullptr));
  }

 private:
  // Reads the output to its end; false if it has not ended within the wait.
  bool Vegig() {
    const auto vege = std::chrono::steady_clock::now() + kVarakozas;
    while (!Olvas(4096).empty()) {
      if (std::chrono::steady_clock::now() > vege) return false;
    }
    // Olvas also gives nothing when its own wait is over.
    pollfd p{fileno(ki), POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }

  fs::path fifo;
  FILE* ki = nullptr;
  pid_t pid = -1;
  int adatok = -1;
};

// A socket of messages (SOCK_SEQPACKET) keeps each write the program makes
// to it as one message: the tests below count the program's writes by it.
class Uzenetek {
 public:
  Uzenetek() {
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fd) != 0) return;
    fcntl(fd[0], F_SETFD, FD_CLOEXEC);
    // Read as they come, so that the program never waits for room.
    olvaso = std::thread([this] {
      std::vector<char> puffer(1 << 20);
      for (;;) {
        const ssize_t n = recv(fd[0], puffer.data(), puffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        uzenetek.emplace_back(puffer.data(), static_cast<std::size_t>(n));
      }
    });
  }
  ~Uzenetek() { Vege(); }
  Uzenetek(const Uzenetek&) = delete;
  Uzenetek& operator=(const Uzenetek&) = delete;

  bool Van() const { return fd[1] >= 0; }
  // The descriptor to redirect to, for the shell: "&5".
  std::string Cel() const { return "&" + std::to_string(fd[1]); }
  // Once the program has ended: the messages it wrote, in order.
  const std::vector<std::string>& Vege() {
    if (fd[1] >= 0) close(std::exchange(fd[1], -1));
    if (olvaso.joinable()) olvaso.join();
    if (fd[0] >= 0) close(std::exchange(fd[0], -1));
    return uzenetek;
  }

 private:
  int fd[2] = {-1, -1};
  std::thread olvaso;
  std::vector<std::string> uzenetek;
};

constexpr char kNincsUzenet[] = "no message sockets (SOCK_SEQPACKET) on this system";

// An error message and its line end leave in one write, so that a reader of
// messages, or a log that takes a write for an entry, sees the whole line.
struct Uzenet {
  std::string nev;
  std::string vart;
  std::function<const char*(const Mappa&, Inditas&)> elokeszit;  // a reason to skip, or null
};

void PrintTo(const Uzenet& u, std::ostream* os) { *os << u.nev; }

const std::vector<Uzenet> kUzenetek = {
    {"FileCannotBeOpened", "Hibas fajlnev\n",
     [](const Mappa&, Inditas&) -> const char* { return nullptr; }},
    {"OutputCannotBeWritten", "Irasi hiba\n",
     [](const Mappa& dir, Inditas& i) -> const char* {
       if (!fs::exists("/dev/full")) return "no /dev/full on this system";
       dir.Ir("Adatok.txt", "A 1 100 40\n\n");
       i.ki = "/dev/full";
       return nullptr;
     }},
    {"OutOfMemory", "Nincs eleg memoria\n",
     [](const Mappa& dir, Inditas& i) -> const char* {
       if (const char* ok = NincsMemoriakorlat()) return ok;
       fs::create_symlink("/dev/zero", dir.Ut() / "Adatok.txt");
       i.korlat = kMemoriakorlat;
       return nullptr;
     }},
};

class Uzenetben : public ::testing::TestWithParam<Uzenet> {};

TEST_P(Uzenetben, ErrorMessageLeavesInOneWrite) {
  Uzenetek hiba;
  if (!hiba.Van()) GTEST_SKIP() << kNincsUzenet;
  Mappa dir;
  Inditas i;
  if (const char* ok = GetParam().elokeszit(dir, i)) GTEST_SKIP() << ok;
  i.atiranyitas = "2>" + hiba.Cel();
  const Futas f = Futtat(dir, i);
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(hiba.Vege(), std::vector<std::string>{GetParam().vart});
}

INSTANTIATE_TEST_SUITE_P(Uzenetek, Uzenetben, ::testing::ValuesIn(kUzenetek),
                         [](const auto& info) { return info.param.nev; });

// The output leaves as the trace is flushed: one write for the greeting, one
// for each trace line, however long, and one for the result. More writes
// mean a buffer smaller than a line, or a write cut short; fewer, lines held
// back. Among the short trace lines are some longer than a page, and some
// one byte either side of the program's buffer, 64 KiB, and far past it.
TEST(ProgramOutput, EachLineLeavesInOneWrite) {
  Uzenetek ki;
  if (!ki.Van()) GTEST_SKIP() << kNincsUzenet;
  constexpr std::size_t kPuffer = 65536;
  const std::map<int, std::size_t> hosszak = {
      {500, 6003}, {1000, kPuffer - 1}, {1500, kPuffer}, {2000, kPuffer + 1}, {2500, 100000}};
  std::string adatok;
  std::vector<std::string> vart = {"Hello world!\n"};
  std::string jarat = "F0";
  for (int i = 0; i < 3000; ++i) {
    std::string szam = 'F' + std::to_string(i / 3);
    // The trace line "<szam>,<jarat>\n" of the given length.
    if (hosszak.count(i) != 0) szam.assign(hosszak.at(i) - 2 - jarat.size(), 'H');
    adatok +=
        szam + " 2026.03." + std::to_string(i % 3 + 1) + " 180 " + std::to_string(i % 200) + "\n";
    if (i > 0) vart.push_back(szam + "," + jarat + "\n");
    jarat = szam;
  }
  adatok += "\n";
  vart.push_back(" ," + jarat + "\n");
  vart.emplace_back(" , \n");
  Mappa dir;
  dir.Ir("Adatok.txt", adatok);
  Inditas i;
  i.atiranyitas = ">" + ki.Cel();
  const Futas f = Futtat(dir, i);
  EXPECT_EQ(f.status, 0);
  const std::vector<std::string>& irasok = ki.Vege();
  ASSERT_EQ(irasok.size(), vart.size() + 1);
  for (const auto& [sorszam, hossz] : hosszak) EXPECT_EQ(irasok[sorszam].size(), hossz);
  vart.push_back(irasok.back());
  EXPECT_TRUE(irasok == vart);
  EXPECT_NE(irasok.back().find(" db jaratnal fordul elo\n alacsony kihasznaltsag\n"),
            std::string::npos);
}

TEST(ProgramOutput, GreetingLeavesBeforeTheFileIsOpened) {
  Mappa dir;
  FifoFutas p(dir);
  // The program now waits for a writer of Adatok.txt, its greeting already out.
  EXPECT_EQ(p.Olvas(13), "Hello world!\n");
  ASSERT_TRUE(p.Kuld("A 1 100 40\nB 1 100 40\n\n"));
  std::string maradek;
  EXPECT_EQ(p.Vege(maradek), 0);
  EXPECT_EQ(maradek, "B,A\n ,B\n , \n" + Eredmeny(2));
}

TEST(ProgramOutput, TraceFollowsTheDataAsItArrives) {
  Mappa dir;
  FifoFutas p(dir);
  EXPECT_EQ(p.Olvas(13), "Hello world!\n");
  ASSERT_TRUE(p.Kuld("A 1 100 40\nB 1 100 60\n"));
  // The writer holds the FIFO open and sends nothing more: the second record
  // has arrived whole, so its trace line is due now.
  EXPECT_EQ(p.Olvas(4), "B,A\n");
  ASSERT_TRUE(p.Kuld("C 1 10 1\n\n"));
  std::string maradek;
  EXPECT_EQ(p.Vege(maradek), 0);
  EXPECT_EQ(maradek, "C,B\n ,C\n , \n" + Eredmeny(2));
}

// A reader that has gone: the program ends by SIGPIPE, quietly, as cat and
// grep do; where SIGPIPE is ignored, the failed write is an error.
TEST(ProgramOutput, ReaderThatHasGone) {
  struct {
    std::string korlat;
    int statusz;
    std::string hiba;
  } const esetek[] = {
      {":", 128 + SIGPIPE, ""},
      {"trap '' PIPE", 1, "Irasi hiba\n"},
  };
  for (const auto& e : esetek) {
    Mappa dir;
    dir.Ir("Adatok.txt", "A 1 100 40\n\n");
    int cso[2];
    ASSERT_EQ(pipe(cso), 0);
    close(cso[0]);
    Inditas i;
    i.korlat = e.korlat;
    i.atiranyitas = ">&" + std::to_string(cso[1]);
    const Futas f = Futtat(dir, i);
    close(cso[1]);
    EXPECT_EQ(f.status, e.statusz) << e.korlat;
    EXPECT_EQ(f.err, e.hiba) << e.korlat;
  }
}

// Whoever shares standard output may have made it non-blocking. With a
// reader slower than the program, the program waits for it, without
// spinning, and every byte arrives.
TEST(ProgramOutput, NonBlockingOutputLosesNothing) {
  int cso[2];
  ASSERT_EQ(pipe(cso), 0);
  fcntl(cso[0], F_SETFD, FD_CLOEXEC);
  fcntl(cso[1], F_SETFL, O_NONBLOCK);
  // A trace line several times what the pipe holds, then short ones.
  const std::string hosszu(400000, 'L');
  Mappa dir;
  dir.Ir("Adatok.txt", hosszu + " 1 100 10\n" + SokJarat(1000));
  const std::string vart = "Hello world!\n" + SokJaratNyom(1000, hosszu) + Eredmeny(1001);
  std::string olvasott;
  std::thread olvaso([&olvasott, &cso] {
    char puffer[4096];
    for (;;) {
      const ssize_t k = read(cso[0], puffer, sizeof puffer);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) break;
      olvasott.append(puffer, static_cast<std::size_t>(k));
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  });
  rusage elotte{};
  getrusage(RUSAGE_CHILDREN, &elotte);
  const auto kezdet = std::chrono::steady_clock::now();
  Inditas i;
  i.atiranyitas = ">&" + std::to_string(cso[1]);
  const Futas f = Futtat(dir, i);
  const std::chrono::duration<double> ido = std::chrono::steady_clock::now() - kezdet;
  rusage utana{};
  getrusage(RUSAGE_CHILDREN, &utana);
  close(cso[1]);
  olvaso.join();
  close(cso[0]);
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.err, "");
  EXPECT_TRUE(Azonos(olvasott, vart));
  const auto mp = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  const double cpu =
      mp(utana.ru_utime) + mp(utana.ru_stime) - mp(elotte.ru_utime) - mp(elotte.ru_stime);
  // The reader takes some half a second; a program that spins while it waits
  // spends about as much on the processor.
  EXPECT_LT(cpu, ido.count() / 3) << "processor time while waiting for the reader";
}

// The data file is read a block of 64 KiB at a time: one read for each
// block and the one that finds the end. strace counts them.
TEST(ProgramOutput, ReadsARealFileIn64KiBBlocks) {
#ifdef JARATOK_EMULATOR
  GTEST_SKIP() << "strace would count the emulator's reads, not the program's";
#endif
  if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no strace to count reads";
  std::string adatok;
  while (adatok.size() < 3 * 65536 + 100) adatok += "A 1 100 40\n";
  adatok += "\n";
  Mappa dir;
  dir.Ir("Adatok.txt", adatok);
  const fs::path naplo = dir.Ut() / "reads";
  Inditas i;
  i.elotag = "strace -f -qq -y -e trace=read -e signal=none -o " + Idezve(naplo);
  const Futas f = Futtat(dir, i);
  if (f.status != 0) GTEST_SKIP() << "strace cannot trace here: " << f.err;
  std::istringstream sorok(Tartalom(naplo));
  std::size_t olvasasok = 0;
  for (std::string sor; std::getline(sorok, sor);) {
    if (sor.find("Adatok.txt>") != std::string::npos) ++olvasasok;
  }
  EXPECT_EQ(olvasasok, (adatok.size() + 65535) / 65536 + 1);
}

// Why strace cannot fail the program's system calls here, or null.
const char* NincsHibaBefecskendezes() {
#ifndef __linux__
  return "strace, which fails system calls on purpose, is a Linux tool";
#endif
#ifdef JARATOK_EMULATOR
  return "strace would fail the emulator's calls, not the program's";
#endif
#ifdef JARATOK_SANITIZE
  return "AddressSanitizer makes calls of its own, and reports failures of them its own way";
#endif
#ifdef JARATOK_COVERAGE
  return "a coverage build writes its counts as it ends, and reports failures there";
#endif
  if (std::system("strace -V > /dev/null 2>&1") != 0) return "no strace";
  return nullptr;
}

// The errors each system call is failed with; a call not named here is
// failed with the errors of "". execve would fail before the program
// exists, exit_group after it has ended, and the kernel fails no brk with
// an error.
const std::map<std::string, std::vector<std::string>> kHibak = {
    {"read", {"EIO", "EINTR", "EAGAIN", "EISDIR", "ENOMEM"}},
    {"write", {"EIO", "EINTR", "EAGAIN", "ENOSPC", "EPIPE", "EFBIG", "EBADF"}},
    {"writev", {"EIO", "EINTR", "EAGAIN", "ENOSPC", "EPIPE", "EFBIG", "EBADF"}},
    {"openat", {"EACCES", "ENOENT", "EMFILE", "EINTR", "ENOMEM"}},
    {"close", {"EIO", "EINTR", "EBADF"}},
    {"newfstatat", {"EACCES", "EIO", "ENOMEM", "EOVERFLOW"}},
    {"mmap", {"ENOMEM", "EAGAIN"}},
    {"mprotect", {"ENOMEM", "EACCES"}},
    {"", {"EINVAL", "ENOMEM"}},
    {"execve", {}},
    {"exit_group", {}},
    {"brk", {}},
};

// Every system call the program makes, failed in turn, once each, with each
// error it can give: each run ends soundly, with the whole output and status
// 0, or with one of the program's messages, status 1 and a part of the
// output. A failure of a call made before the first write belongs to the
// loader or the C library as they start the program: any outcome that
// writes nothing is theirs. A trace line longer than the buffer makes the
// program gather (writev); a write that finds standard output full makes it
// wait (poll), and that wait fails too.
TEST(ProgramOutput, EverySystemCallFailingInTurnEndsSoundly) {
  if (const char* ok = NincsHibaBefecskendezes()) GTEST_SKIP() << ok;
  Mappa dir;
  dir.Ir("Adatok.txt", "A 1 100 40\nA 2 100 60\n" + std::string(70000, 'L') +
                           " 1 100 90\nB 1 50 10\nB 2 50 30\n\n");
  const fs::path naplo = dir.Ut() / "calls";
  const auto alatt = [&dir, &naplo](const std::string& befecskendezes) {
    Inditas i;
    i.elotag = "strace -f -qq -e signal=none -o " + Idezve(naplo) + " " + befecskendezes;
    return Futtat(dir, i);
  };
  // The calls in order, and how many of each came before the first write.
  std::map<std::string, int> hanyszor;
  std::map<std::string, int> elotte;
  const auto szamol = [&naplo, &hanyszor, &elotte] {
    hanyszor.clear();
    elotte.clear();
    bool irt = false;
    std::istringstream sorok(Tartalom(naplo));
    for (std::string sor; std::getline(sorok, sor);) {
      // "<process number> <call>(...": strace pads the number with spaces.
      const std::size_t eleje = sor.find_first_not_of("0123456789 ");
      const std::size_t zarojel = sor.find('(', eleje);
      if (eleje == std::string::npos || zarojel == std::string::npos) continue;
      const std::string hivas = sor.substr(eleje, zarojel - eleje);
      if (hivas == "write") irt = true;
      ++hanyszor[hivas];
      if (!irt) ++elotte[hivas];
    }
  };
  const Futas teljes = alatt("");
  if (teljes.status != 0) GTEST_SKIP() << "strace cannot trace here: " << teljes.err;
  szamol();
  ASSERT_GT(hanyszor["writev"], 0) << "no line longer than the buffer";
  struct Befecskendezes {
    std::string leiras;
    bool betolto;  // made before the first write
    bool teljes;   // one the program waits out: the whole output is due
  };
  std::vector<Befecskendezes> futasok;
  for (const auto& [hivas, db] : hanyszor) {
    const auto h = kHibak.count(hivas) != 0 ? kHibak.at(hivas) : kHibak.at("");
    for (int n = 1; n <= db; ++n) {
      for (const std::string& hiba : h) {
        // A call a signal interrupted is made again, and a full output is
        // waited for.
        const bool var = hiba == "EINTR" || (hiba == "EAGAIN" && hivas.rfind("write", 0) == 0);
        const bool betolto = n <= elotte[hivas];
        futasok.push_back({"-e inject=" + hivas + ":error=" + hiba + ":when=" + std::to_string(n),
                           betolto, var && !betolto});
      }
    }
  }
  // The wait for room, after the first trace line and after the long one.
  for (const char* iras : {"write:error=EAGAIN:when=2", "writev:error=EAGAIN:when=1"}) {
    for (const char* hiba : {"EINTR", "ENOMEM", "EINVAL"}) {
      futasok.push_back(
          {std::string("-e inject=") + iras + " -e inject=poll:error=" + hiba + ":when=1", false,
           std::string(hiba) == "EINTR"});
    }
  }
  const std::vector<std::string> uzenetek = {"Hibas fajlnev\n", "Irasi hiba\n",
                                             "Nincs eleg memoria\n"};
  for (const Befecskendezes& b : futasok) {
    const Futas f = alatt(b.leiras);
    SCOPED_TRACE(b.leiras);
    if (b.betolto && f.out.empty()) continue;
    if (f.status == 0 || b.teljes) {
      EXPECT_EQ(f.status, 0);
      EXPECT_TRUE(Azonos(f.out, teljes.out));
      EXPECT_EQ(f.err, "");
      continue;
    }
    EXPECT_EQ(f.status, 1) << "standard error: " << f.err;
    EXPECT_NE(std::find(uzenetek.begin(), uzenetek.end(), f.err), uzenetek.end()) << f.err;
    EXPECT_TRUE(Azonos(f.out, teljes.out.substr(0, f.out.size())));
  }
  std::cout << futasok.size() << " runs, each with one system call failed\n";
}

// Where the tests run as root, file permissions stop no open: these run the
// program as nobody (uid and gid 65534); a test user is one already. The
// program runs from a copy in the test's folder, which nobody can reach
// wherever the build folder is.
TEST(ProgramOutput, FilePermissionsHold) {
  const bool root = getuid() == 0;
  Mappa dir;
  Inditas i;
  i.idegen = true;
  if (root) {
    // nobody writes the program's output here.
    fs::permissions(dir.Ut(), fs::perms::all);
    const fs::path masolat = dir.Ut() / "jaratok";
    fs::copy_file(JARATOK_BIN, masolat);
    if (Shell("test -x " + Idezve(masolat), 10, true) != 0) {
      GTEST_SKIP() << "uid 65534 cannot reach " << dir.Ut() << ": a folder on the way is closed";
    }
#ifdef JARATOK_EMULATOR
    i.program = JARATOK_EMULATOR " " + Idezve(masolat);
#else
    i.program = Idezve(masolat);
#endif
    // A coverage build writes its counts as the program ends, where nobody
    // may write.
    i.korlat = "export GCOV_PREFIX=" + Idezve(dir.Ut() / "gcov");
  }
  const std::string adatok = "A 1 100 40\n\n";
  const std::string nev = dir.Ir("Adatok.txt", adatok);

  fs::permissions(nev, fs::perms::none);
  Futas f = Futtat(dir, i);
  EXPECT_EQ(f.out, "Hello world!\n");
  EXPECT_EQ(f.err, "Hibas fajlnev\n");
  EXPECT_EQ(f.status, 1);

  if (!root) GTEST_SKIP() << "only root can give the data file another owner than the program's";
  // Owned by root, and others may read it: an open that only an owner may
  // make, such as one with O_NOATIME, fails here.
  fs::permissions(nev, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  f = Futtat(dir, i);
  EXPECT_EQ(f.out, "Hello world!\n ,A\n , \n" + Eredmeny(1));
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(f.status, 0);
}

#endif

}  // namespace
