#ifndef JARATOK_TESTS_MAPPA_H_
#define JARATOK_TESTS_MAPPA_H_

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

// A temporary folder, removed with everything in it when the test ends.
class Mappa {
 public:
  Mappa() {
    std::random_device rd;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path();
    // create_directory is false for a name that is taken: try another.
    do {
      ut = tmp / ("jaratok-" + std::to_string(rd()));
    } while (!std::filesystem::create_directory(ut));
  }
  ~Mappa() {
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
  std::filesystem::path ut;
};

#endif  // JARATOK_TESTS_MAPPA_H_
