// Runs the built program as a process in a temporary folder and compares its
// standard output, standard error and exit status exactly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Mappa.h"

namespace {

struct Futas {
  std::string out;
  std::string err;
  int status = -1;
};

std::string Tartalom(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Runs the program in dir with these arguments. Standard output goes to
// stdoutTo if given, else it is captured.
Futas Futtat(const Mappa& dir, std::vector<std::string> args = {},
             std::optional<std::string> stdoutTo = std::nullopt) {
  const std::filesystem::path out = dir.Ut() / "stdout";
  const std::filesystem::path err = dir.Ut() / "stderr";
  const std::string cel = stdoutTo.value_or(out.string());
  std::vector<char*> argv{const_cast<char*>(JARATOK_BIN)};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(cel.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || in < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || dup2(in, 0) < 0 ||
        chdir(dir.Ut().c_str()) != 0) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  Futas f;
  int st = 0;
  if (pid < 0 || waitpid(pid, &st, 0) != pid) return f;
  f.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  if (!stdoutTo) f.out = Tartalom(out);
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
};

void PrintTo(const Eset& e, std::ostream* os) { *os << e.nev; }

const std::string kHosszu(10000, 'L');

const std::vector<Eset> kEsetek = {
    {"WorkedExample", Fajl::kAdatok, "A 1 100 40\nA 2 100 60\nB 1 50 10\n\n",
     "Hello world!\nA,A\nB,A\n ,B\n , \n" + Eredmeny(2), "", 0},
    {"WithoutClosingEmptyLineLastFlightIsNotCounted", Fajl::kAdatok,
     "A 1 100 40\nA 2 100 60\nB 1 50 10\n", "Hello world!\nA,A\nB,A\nB,B\n" + Eredmeny(1), "", 0},
    {"EmptyFileCountsZero", Fajl::kAdatok, "", "Hello world!\n" + Eredmeny(0), "", 0},
    {"EmptyLineBetweenFlightsDoesNotCountTwice", Fajl::kAdatok,
     "A 1 100 60\nA 2 100 10\n\nB 1 100 90\n\n",
     "Hello world!\nA,A\n ,A\nB, \n ,B\n , \n" + Eredmeny(1), "", 0},
    {"TraceLinesLongerThanAnyBuffer", Fajl::kAdatok, kHosszu + " 1 100 10\n\n",
     "Hello world!\n ," + kHosszu + "\n , \n" + Eredmeny(1), "", 0},
    {"MissingFile", Fajl::kNincs, "", "Hello world!\n", "Hibas fajlnev\n", 1},
    // A directory opens as a stream; its first read fails.
    {"UnreadableFileIsNoCount", Fajl::kKonyvtar, "", "Hello world!\n", "Hibas fajlnev\n", 1},
};

class Program : public ::testing::TestWithParam<Eset> {};

TEST_P(Program, OutputErrorsAndStatus) {
  const Eset& e = GetParam();
  Mappa dir;
  if (e.fajl == Fajl::kAdatok) dir.Ir("Adatok.txt", e.adatok);
  if (e.fajl == Fajl::kKonyvtar) std::filesystem::create_directory(dir.Ut() / "Adatok.txt");
  // Arguments are ignored.
  const Futas f = Futtat(dir, {"ignored", "Adatok2.txt"});
  EXPECT_EQ(f.out, e.ki);
  EXPECT_EQ(f.err, e.hiba);
  EXPECT_EQ(f.status, e.statusz);
}

INSTANTIATE_TEST_SUITE_P(Esetek, Program, ::testing::ValuesIn(kEsetek),
                         [](const auto& info) { return info.param.nev; });

TEST(ProgramOutput, FailedOutputIsAnError) {
  Mappa dir;
  dir.Ir("Adatok.txt", "A 1 100 40\n\n");
  const Futas f = Futtat(dir, {}, "/dev/full");
  EXPECT_EQ(f.err, "Irasi hiba\n");
  EXPECT_EQ(f.status, 1);
}

}  // namespace
