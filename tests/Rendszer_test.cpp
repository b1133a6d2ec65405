#include "Rendszer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Atiranyit.h"
#include "Felsorolo.h"
#include "Mappa.h"

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Standard output on a fake device that keeps each write it is handed. It
// takes at most legfeljebb bytes a call, and fails the call numbered hibas
// (from 0); a write after the failure aborts the process.
class Hamis : public Kimenet {
 public:
  std::vector<std::string> irasok;
  std::size_t legfeljebb = std::numeric_limits<std::size_t>::max();
  std::size_t hibas = std::numeric_limits<std::size_t>::max();

  std::string Osszes() const {
    std::string s;
    for (const std::string& i : irasok) s += i;
    return s;
  }

 protected:
  std::ptrdiff_t Eszkoz(const char* p, std::size_t n) override {
    if (irasok.size() > hibas) std::abort();
    if (irasok.size() == hibas) {
      irasok.emplace_back();
      return -1;
    }
    irasok.emplace_back(p, std::min(n, legfeljebb));
    return static_cast<std::ptrdiff_t>(irasok.back().size());
  }
};

void Felsorol(const Mappa& mappa, const std::string& adatok) {
  Felsorolo t(mappa.Ir("Adatok.txt", adatok));
  t.First();
  while (!t.End()) t.Next();
}

TEST(Kimenet, EachTraceLineLeavesInOneWrite) {
  Mappa mappa;
  Hamis ki;
  {
    Atiranyit a(&ki);
    Felsorol(mappa, "A 1 100 40\nA 2 100 60\nB 1 50 10\n\n");
  }
  EXPECT_EQ(ki.irasok, (std::vector<std::string>{"A,A\n", "B,A\n", " ,B\n", " , \n"}));
}

TEST(Kimenet, ShortWritesResumeWhereTheyStopped) {
  std::string hosszu;
  for (int i = 0; hosszu.size() < 200000; ++i) hosszu += std::to_string(i) + ' ';
  for (std::size_t legfeljebb : {1, 3, 4096}) {
    Hamis ki;
    ki.legfeljebb = legfeljebb;
    std::ostream os(&ki);
    os << "Hello world!\n" << std::flush << hosszu << "\n" << std::flush;
    EXPECT_TRUE(os.good()) << legfeljebb;
    EXPECT_EQ(ki.Osszes(), "Hello world!\n" + hosszu + "\n") << legfeljebb;
  }
}

TEST(Kimenet, FailedWriteIsReportedAndDropped) {
  Hamis ki;
  ki.hibas = 0;
  std::ostream os(&ki);
  os << "Hello world!\n" << std::flush;
  EXPECT_TRUE(os.bad());
  os.clear();
  ki.hibas = 99;
  os << "ok\n" << std::flush;
  EXPECT_EQ(ki.Osszes(), "ok\n");
}

std::vector<std::size_t> Meretek(const Hamis& ki) {
  std::vector<std::size_t> m;
  for (const std::string& i : ki.irasok) m.push_back(i.size());
  return m;
}

// A piece that exactly fills what is left of the buffer waits in it; one
// byte more sends what the buffer holds first.
TEST(Kimenet, PieceThatFillsTheBufferWaitsInIt) {
  constexpr std::size_t kMeret = Kimenet::kMeret;
  using Meretek_t = std::vector<std::size_t>;
  for (std::size_t tobb : {0, 1}) {
    Hamis ki;
    std::ostream os(&ki);
    os << "Hello\n" << std::string(kMeret - 6 + tobb, 'x') << std::flush;
    const Meretek_t vart = tobb == 0 ? Meretek_t{kMeret} : Meretek_t{6, kMeret - 5};
    EXPECT_EQ(Meretek(ki), vart);
    EXPECT_EQ(ki.Osszes(), "Hello\n" + std::string(kMeret - 6 + tobb, 'x'));
  }
}

TEST(Kimenet, ByteAfterAFullBufferWaitsInTheEmptiedBuffer) {
  Hamis ki;
  std::ostream os(&ki);
  os << std::string(Kimenet::kMeret, 'x');
  os.put('y');
  EXPECT_EQ(Meretek(ki), std::vector<std::size_t>{Kimenet::kMeret});
  os.flush();
  EXPECT_TRUE(os.good());
  EXPECT_EQ(ki.Osszes(), std::string(Kimenet::kMeret, 'x') + "y");

  Hamis hibas;
  hibas.hibas = 0;
  std::ostream os2(&hibas);
  os2 << std::string(Kimenet::kMeret, 'x');
  os2.put('y');
  EXPECT_TRUE(os2.bad());
}

TEST(Kimenet, FailedWriteOfAPieceLongerThanTheBufferIsReported) {
  Hamis ki;
  ki.hibas = 0;
  std::ostream os(&ki);
  os << std::string(3 * Kimenet::kMeret, 'x');
  EXPECT_TRUE(os.bad());
}

TEST(KimenetDeathTest, FailedTraceWriteEndsTheRun) {
  Mappa mappa;
  const auto fut = [&mappa] {
    Hamis ki;
    ki.hibas = 1;  // the second trace line is lost
    Atiranyit a(&ki);
    Felsorol(mappa, "A 1 100 40\nB 1 100 40\nC 1 100 40\nD 1 100 40\n\n");
  };
  EXPECT_EXIT(fut(), ::testing::ExitedWithCode(1), "^Irasi hiba\r?\n$");
}

#ifndef _WIN32

volatile std::sig_atomic_t jelzesek = 0;

extern "C" void Jelzes(int /*jel*/) { jelzesek = 1; }

TEST(Fajl, ReadInterruptedBySignalIsRetried) {
  Mappa mappa;
  const std::string nev = (mappa.Ut() / "Adatok.txt").string();
  ASSERT_EQ(mkfifo(nev.c_str(), 0600), 0);
  // Without SA_RESTART a read that waits fails with EINTR when the signal comes.
  struct sigaction uj = {};
  struct sigaction regi = {};
  uj.sa_handler = Jelzes;
  sigemptyset(&uj.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &uj, &regi), 0);
  jelzesek = 0;
  const pthread_t olvaso = pthread_self();
  std::thread iro([&nev, olvaso] {
    const int fd = open(nev.c_str(), O_WRONLY);
    // The reader waits for data by now; the signal interrupts its read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pthread_kill(olvaso, SIGUSR1);
    while (jelzesek == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (fd >= 0) {
      (void)write(fd, "A 1", 3);
      close(fd);
    }
  });
  std::string olvasott;
  {
    Fajl f;
    if (f.Nyit(nev)) {
      char puffer[16];
      const std::ptrdiff_t n = f.Olvas(puffer, sizeof puffer);
      olvasott = n < 0 ? "error" : std::string(puffer, static_cast<std::size_t>(n));
    }
    // Open until the writer is done, so that it never writes to a FIFO
    // without a reader.
    iro.join();
  }
  sigaction(SIGUSR1, &regi, nullptr);
  EXPECT_EQ(jelzesek, 1);
  EXPECT_EQ(olvasott, "A 1");
}

#else

TEST(Fajl, ReadInterruptedBySignalIsRetried) {
  GTEST_SKIP() << "Windows has no signals that interrupt a read";
}

#endif

}  // namespace
