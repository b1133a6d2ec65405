// A run that asks for a build of its own (under the sanitizers, with libc++,
// for Windows, for another architecture or standard) must get it: a guard
// that ran another build's tests would pass in silence. The make target
// says what it asked for in JARATOK_MAKE_BUILD and the test preset in
// JARATOK_PRESET_BUILD, both apart from the build's own settings; the test
// checks each against what the compiler made, and writes what it found to
// proved.txt in its folder, which the make target shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#ifndef __has_feature
#define __has_feature(x) 0
#endif

namespace {

// What the compiler made, one word a fact: sanitize, libc++, c++17 or
// c++20, windows, bits=32 or 64, endian=little or big, NDEBUG.
std::set<std::string> Tenyek() {
  std::set<std::string> t;
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
  t.insert("sanitize");
#endif
#ifdef _LIBCPP_VERSION
  t.insert("libc++");
#endif
#if __cplusplus >= 202002L
  t.insert("c++20");
#elif __cplusplus >= 201703L
  t.insert("c++17");
#endif
#ifdef _WIN32
  t.insert("windows");
#endif
  t.insert("bits=" + std::to_string(sizeof(void*) * 8));
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  t.insert("endian=big");
#else
  t.insert("endian=little");
#endif
#ifdef NDEBUG
  t.insert("NDEBUG");
#endif
  return t;
}

std::string Sorban(const std::set<std::string>& szavak) {
  std::string s;
  for (const auto& w : szavak) s += (s.empty() ? "" : " ") + w;
  return s;
}

// The words of an expectation that the facts do not bear out: "w" needs
// the fact w, "!w" its absence.
std::string Elteres(const std::set<std::string>& tenyek, const std::string& vart) {
  std::istringstream in(vart);
  std::string elteres;
  for (std::string w; in >> w;) {
    const bool nem = w[0] == '!';
    if ((tenyek.count(nem ? w.substr(1) : w) != 0) == nem) elteres += " " + w;
  }
  return elteres;
}

TEST(Epites, IsTheBuildItsRunAsksFor) {
  const std::set<std::string> tenyek = Tenyek();
  std::string kertek;
  for (const char* nev : {"JARATOK_MAKE_BUILD", "JARATOK_PRESET_BUILD"}) {
    const char* vart = std::getenv(nev);
    if (vart == nullptr) continue;
    kertek += std::string(" ") + nev + "=\"" + vart + "\"";
    EXPECT_EQ(Elteres(tenyek, vart), "")
        << nev << " asks for \"" << vart << "\" of a build that is " << Sorban(tenyek);
  }
#ifdef JARATOK_EMULATOR
  // A build for another architecture is run by make test-cross, which
  // names the architecture's word size and byte order.
  const char* cross = std::getenv("JARATOK_MAKE_BUILD");
  EXPECT_TRUE(cross != nullptr && std::string(cross).find("bits=") != std::string::npos &&
              std::string(cross).find("endian=") != std::string::npos)
      << "a build for another architecture, but no word size and byte order asked for";
#endif
  std::ofstream("proved.txt") << "Epites.IsTheBuildItsRunAsksFor: " << Sorban(tenyek) << ";"
                              << (kertek.empty() ? " nothing asked" : kertek) << "\n";
}

}  // namespace
