#ifndef JARATOK_TESTS_ATIRANYIT_H_
#define JARATOK_TESTS_ATIRANYIT_H_

#include <iostream>
#include <streambuf>

// Points std::cout at another buffer for as long as it lives.
class Atiranyit {
 public:
  explicit Atiranyit(std::streambuf* cel) : eredeti(std::cout.rdbuf(cel)) {}
  ~Atiranyit() { std::cout.rdbuf(eredeti); }
  Atiranyit(const Atiranyit&) = delete;
  Atiranyit& operator=(const Atiranyit&) = delete;

 private:
  std::streambuf* eredeti;
};

#endif  // JARATOK_TESTS_ATIRANYIT_H_
