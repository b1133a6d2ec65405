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
#include <sstream>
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

constexpr char kEredmeny[] = " db jaratnal fordul elo\n alacsony kihasznaltsag\n";

TEST(Program, WorkedExample) {
  Mappa dir;
  dir.Ir("Adatok.txt", "A 1 100 40\nA 2 100 60\nB 1 50 10\n\n");
  const Futas f = Futtat(dir, {"ignored", "Adatok2.txt"});
  EXPECT_EQ(f.out, std::string("Hello world!\nA,A\nB,A\n ,B\n , \n2") + kEredmeny);
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(f.status, 0);
}

TEST(Program, WithoutClosingEmptyLineLastFlightIsNotCounted) {
  Mappa dir;
  dir.Ir("Adatok.txt", "A 1 100 40\nA 2 100 60\nB 1 50 10\n");
  const Futas f = Futtat(dir);
  EXPECT_EQ(f.out, std::string("Hello world!\nA,A\nB,A\nB,B\n1") + kEredmeny);
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(f.status, 0);
}

TEST(Program, EmptyFileCountsZero) {
  Mappa dir;
  dir.Ir("Adatok.txt", "");
  const Futas f = Futtat(dir);
  EXPECT_EQ(f.out, std::string("Hello world!\n0") + kEredmeny);
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(f.status, 0);
}

TEST(Program, EmptyLineBetweenFlightsDoesNotCountTwice) {
  Mappa dir;
  dir.Ir("Adatok.txt", "A 1 100 60\nA 2 100 10\n\nB 1 100 90\n\n");
  const Futas f = Futtat(dir);
  EXPECT_EQ(f.out, std::string("Hello world!\nA,A\n ,A\nB, \n ,B\n , \n1") + kEredmeny);
  EXPECT_EQ(f.status, 0);
}

TEST(Program, MissingFile) {
  Mappa dir;
  const Futas f = Futtat(dir);
  EXPECT_EQ(f.out, "Hello world!\n");
  EXPECT_EQ(f.err, "Hibas fajlnev\n");
  EXPECT_EQ(f.status, 1);
}

TEST(Program, UnreadableFileIsNoCount) {
  Mappa dir;
  std::filesystem::create_directory(dir.Ut() / "Adatok.txt");
  const Futas f = Futtat(dir);
  EXPECT_EQ(f.out, "Hello world!\n");
  EXPECT_EQ(f.err, "Hibas fajlnev\n");
  EXPECT_EQ(f.status, 1);
}

TEST(Program, FailedOutputIsAnError) {
  Mappa dir;
  dir.Ir("Adatok.txt", "A 1 100 40\n\n");
  const Futas f = Futtat(dir, {}, "/dev/full");
  EXPECT_EQ(f.err, "Irasi hiba\n");
  EXPECT_EQ(f.status, 1);
}

}  // namespace
