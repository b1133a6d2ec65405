#ifndef JARATOK_TESTS_MAPPA_H_
#define JARATOK_TESTS_MAPPA_H_

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <string_view>

// A temporary folder, removed with everything in it when the test ends.
//
// A death test that runs in a process started for it (always so on
// Windows) runs its test anew up to the statement that must end it, and
// that statement ends in exit(), which runs no destructor of the test's.
// Such a process finds the folders its parent made at the same points of
// the test, by name, and leaves them to the parent, which removes them
// when no file in them is open any more; the folders it made itself go as
// it ends.
class Mappa {
 public:
  Mappa() {
    const std::filesystem::path tmp = std::filesystem::temp_directory_path();
    const bool gyerek = !GTEST_FLAG_GET(internal_run_death_test).empty();
    const std::string sorszam = Sorszam();
    for (;;) {
      ut = tmp / ("jaratok-" + Futas(false) + "-" + sorszam);
      if (std::filesystem::create_directory(ut)) {
        Elok().utak.insert(ut);
        break;
      }
      if (gyerek) break;
      Futas(true);  // another run's name: another name for this run
    }
  }
  ~Mappa() {
    if (Elok().utak.erase(ut) == 0) return;
    std::error_code ec;
    std::filesystem::remove_all(ut, ec);
  }
  Mappa(const Mappa&) = delete;
  Mappa& operator=(const Mappa&) = delete;

  const std::filesystem::path& Ut() const { return ut; }

  // Writes a file of exactly these bytes and returns its path.
  std::string Ir(const std::string& nev, std::string_view tartalom) const {
    const std::filesystem::path p = ut / nev;
    std::ofstream(p, std::ios::binary)
        .write(tartalom.data(), static_cast<std::streamsize>(tartalom.size()));
    return p.string();
  }

 private:
  // The run's name, a random number the processes of its death tests
  // inherit in their environment; uj draws another.
  static std::string Futas(bool uj) {
    static constexpr char kNev[] = "JARATOK_TESZT_FUTAS";
    static std::string futas;
    if (futas.empty() && !GTEST_FLAG_GET(internal_run_death_test).empty()) {
      if (const char* e = std::getenv(kNev)) futas = e;
    }
    if (futas.empty() || uj) {
      futas = std::to_string(std::random_device()());
#ifdef _WIN32
      _putenv_s(kNev, futas.c_str());
#else
      setenv(kNev, futas.c_str(), 1);
#endif
    }
    return futas;
  }

  // The test's name and how many folders it has made before this one.
  static std::string Sorszam() {
    static std::string teszt;
    static int n = 0;
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string nev = t == nullptr ? "" : std::string(t->test_suite_name()) + "." + t->name();
    for (char& c : nev) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    if (nev != teszt) {
      teszt = nev;
      n = 0;
    }
    return nev + "-" + std::to_string(n++);
  }

  // The folders this process made and has not removed. A forked death test
  // has its parent's, which the parent removes.
  struct Nyitottak {
    std::set<std::filesystem::path> utak;
    ~Nyitottak() {
      if (GTEST_FLAG_GET(internal_run_death_test).empty()) return;
      std::error_code ec;
      for (const auto& ut : utak) std::filesystem::remove_all(ut, ec);
    }
  };
  static Nyitottak& Elok() {
    static Nyitottak elok;
    return elok;
  }

  std::filesystem::path ut;
};

#endif  // JARATOK_TESTS_MAPPA_H_
