// The sanitize preset's tests run under AddressSanitizer and
// UndefinedBehaviorSanitizer, or they would find nothing: each is seen at
// work on a fault planted here. The preset says so in JARATOK_SANITIZERS,
// which reaches every build of these tests, so that a build that lost a
// sanitizer fails here rather than pass in silence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

namespace {

// Whether the sanitizer named nev ("address", "undefined") should be at work.
bool Vart(const std::string& nev) {
#ifdef JARATOK_SANITIZE
  (void)nev;
  return true;
#else
  const char* e = std::getenv("JARATOK_SANITIZERS");
  return e != nullptr && std::string(e).find(nev) != std::string::npos;
#endif
}

constexpr char kNemVart[] =
    "no sanitizer is asked for: the sanitize preset's tests set "
    "JARATOK_SANITIZERS (make test-sanitize)";

// A read of the byte after a block from the heap. The size is volatile, so
// that no compiler sees the fault and drops the read.
int OlvasMogotte() {
  volatile std::size_t n = 16;
  const std::unique_ptr<char[]> blokk(new char[n]());
  const volatile char* p = blokk.get();
  return p[n];
}

// An int that overflows, its sum kept so that it is computed.
int Tulcsordul() {
  volatile int a = std::numeric_limits<int>::max();
  volatile int b = a + 1;
  return b;
}

TEST(SanitizerDeathTest, AddressSanitizerReportsAReadPastABlock) {
  if (!Vart("address")) GTEST_SKIP() << kNemVart;
  EXPECT_DEATH(OlvasMogotte(), "AddressSanitizer: heap-buffer-overflow");
}

TEST(SanitizerDeathTest, UndefinedBehaviorSanitizerReportsAnOverflow) {
  if (!Vart("undefined")) GTEST_SKIP() << kNemVart;
  EXPECT_DEATH(Tulcsordul(), "runtime error: signed integer overflow");
}

}  // namespace
