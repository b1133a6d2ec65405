#include "Rendszer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Atiranyit.h"
#include "Felsorolo.h"
#include "Mappa.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Standard output on a fake device that keeps each write it is handed. It
// takes at most legfeljebb bytes a call, and fails the call numbered hibas
// (from 0), which it keeps as an empty write: it returns valasz, below 0 an
// error, 0 nothing taken. The calls after it succeed again, as on a disk
// that was full for a moment. Every piece that starts in the buffer must
// end in it: a line copied past the buffer's end has overwritten what
// follows it, whatever bytes then leave.
class Hamis : public Kimenet {
 public:
  std::vector<std::string> irasok;
  // For each write, how many pieces it was handed, and whether the first
  // one starts in the buffer.
  std::vector<std::size_t> darabok;
  std::vector<bool> pufferbol;
  std::size_t legfeljebb = std::numeric_limits<std::size_t>::max();
  std::size_t hibas = std::numeric_limits<std::size_t>::max();
  std::ptrdiff_t valasz = -1;

  std::string Osszes() const {
    std::string s;
    for (const std::string& i : irasok) s += i;
    return s;
  }

 protected:
  std::ptrdiff_t Eszkoz(const std::string_view* d, std::size_t db) override {
    const auto cim = [](const char* p) { return reinterpret_cast<std::uintptr_t>(p); };
    const auto bent = [&](const char* p) {
      return cim(p) >= cim(pbase()) && cim(p) < cim(epptr());
    };
    for (std::size_t i = 0; i < db; ++i) {
      if (bent(d[i].data()) && cim(d[i].data()) + d[i].size() > cim(epptr())) {
        ADD_FAILURE() << "a piece of " << d[i].size() << " bytes at byte "
                      << cim(d[i].data()) - cim(pbase()) << " of the buffer runs past its end";
      }
    }
    darabok.push_back(db);
    pufferbol.push_back(db > 0 && bent(d->data()));
    if (irasok.size() == hibas) {
      irasok.emplace_back();
      return valasz;
    }
    std::string iras;
    for (std::size_t i = 0; i < db && iras.size() < legfeljebb; ++i) {
      iras.append(d[i].substr(0, legfeljebb - iras.size()));
    }
    irasok.push_back(iras);
    return static_cast<std::ptrdiff_t>(iras.size());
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

// The buffer of one enumeration is no other's: two of them, one after the
// other in one process, each on a standard output of its own.
TEST(Kimenet, EnumerationsOneAfterAnotherEachWriteTheirOwnOutput) {
  Mappa mappa;
  Hamis elso;
  Hamis masodik;
  {
    Atiranyit a(&elso);
    Felsorol(mappa, "A 1 100 40\n\n");
  }
  {
    Atiranyit a(&masodik);
    Felsorol(mappa, "B 1 100 40\n\n");
  }
  EXPECT_EQ(elso.irasok, (std::vector<std::string>{" ,A\n", " , \n"}));
  EXPECT_EQ(masodik.irasok, (std::vector<std::string>{" ,B\n", " , \n"}));
}

// A line is copied into the buffer where it fits in what is left of it, and
// leaves from there as one piece; where it does not fit, it is gathered from
// its pieces. Either way it leaves whole, in one write, after what the
// buffer held, and the buffer is empty again.
TEST(Kimenet, LineOneByteEitherSideOfTheRoomLeft) {
  for (const std::string elotte : {"", "Hi\n"}) {
    const std::size_t hely = Kimenet::kMeret - elotte.size();
    for (const std::size_t hossz : {hely - 1, hely, hely + 1}) {
      Hamis ki;
      ki.sputn(elotte.data(), static_cast<std::streamsize>(elotte.size()));
      // "B,<jarat>\n" is hossz bytes.
      const std::string jarat(hossz - 3, 'L');
      EXPECT_TRUE(ki.Sor({"B", ",", jarat, "\n"}));
      EXPECT_TRUE(ki.Sor({"C", ",", "B", "\n"}));
      EXPECT_EQ(ki.irasok.size(), 2U) << elotte.size() << " + " << hossz;
      EXPECT_TRUE(ki.Osszes() == elotte + "B," + jarat + "\nC,B\n")
          << elotte.size() << " + " << hossz;
      if (hossz <= hely) {
        EXPECT_EQ(ki.darabok.at(0), 1U) << elotte.size() << " + " << hossz;
        EXPECT_TRUE(ki.pufferbol.at(0)) << elotte.size() << " + " << hossz;
      }
    }
  }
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

// A line handed over in pieces leaves in one write, with what the buffer
// held before it, however long it is; a device that takes less resumes
// where it stopped, also inside a piece.
TEST(Kimenet, LineOfPiecesLeavesInOneWrite) {
  const std::string hosszu(3 * Kimenet::kMeret, 'L');
  for (std::size_t legfeljebb : {std::numeric_limits<std::size_t>::max(), std::size_t{1},
                                 std::size_t{3}, std::size_t{4096}}) {
    for (const std::string& jarat : {std::string("A"), hosszu}) {
      Hamis ki;
      ki.legfeljebb = legfeljebb;
      ki.sputn("Hi\n", 3);
      EXPECT_TRUE(ki.Sor({"B", ",", jarat, "\n"}));
      EXPECT_EQ(ki.Osszes(), "Hi\nB," + jarat + "\n") << legfeljebb;
      if (legfeljebb > hosszu.size()) {
        EXPECT_EQ(ki.irasok.size(), 1U) << jarat.size();
      }
      // The buffer is empty again, whole, for the next lines.
      EXPECT_TRUE(ki.Sor({"C", ",", "B", "\n"}));
      EXPECT_EQ(ki.Osszes(), "Hi\nB," + jarat + "\nC,B\n") << legfeljebb;
      EXPECT_TRUE(ki.Sor({"D", ",", hosszu, "\n"}));
      EXPECT_EQ(ki.Osszes(), "Hi\nB," + jarat + "\nC,B\nD," + hosszu + "\n") << legfeljebb;
    }
  }
  // The device fails at once, or after it took part of what the buffer
  // held and the line, by an error or by taking nothing: the line is
  // reported failed, and the device got only what it took, although the
  // call after the failed one would succeed.
  const std::size_t mind = std::numeric_limits<std::size_t>::max();
  struct {
    std::string jarat;
    std::size_t legfeljebb;
    std::size_t hibas;
    std::ptrdiff_t valasz;
    std::string kapott;
  } const hibak[] = {
      {"A", mind, 0, -1, ""},      {"A", mind, 0, 0, ""},      {"A", 4, 1, -1, "Hi\nB"},
      {"A", 4, 1, 0, "Hi\nB"},     {hosszu, mind, 0, -1, ""},  {hosszu, mind, 0, 0, ""},
      {hosszu, 4, 1, -1, "Hi\nB"}, {hosszu, 4, 1, 0, "Hi\nB"},
  };
  for (const auto& h : hibak) {
    Hamis ki;
    ki.legfeljebb = h.legfeljebb;
    ki.hibas = h.hibas;
    ki.valasz = h.valasz;
    ki.sputn("Hi\n", 3);
    const auto eset = ::testing::Message() << h.jarat.size() << " bytes of flight number, call "
                                           << h.hibas << " gives " << h.valasz;
    EXPECT_FALSE(ki.Sor({"B", ",", h.jarat, "\n"})) << eset;
    EXPECT_EQ(ki.Osszes(), h.kapott) << eset;
    EXPECT_EQ(ki.irasok.size(), h.hibas + 1) << eset;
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

// A piece that exactly fills what is left of the buffer waits in it until
// the flush; one byte more sends what the buffer holds first.
TEST(Kimenet, PieceThatFillsTheBufferWaitsInIt) {
  constexpr std::size_t kMeret = Kimenet::kMeret;
  using Meretek_t = std::vector<std::size_t>;
  struct {
    std::string elotte;
    std::size_t darab;
    Meretek_t flushElott;
    Meretek_t flushUtan;
  } const esetek[] = {
      {"", kMeret, {}, {kMeret}},
      {"", kMeret + 1, {kMeret + 1}, {kMeret + 1}},
      {"Hello\n", kMeret - 6, {}, {kMeret}},
      {"Hello\n", kMeret - 5, {6}, {6, kMeret - 5}},
      {"Hello\n", kMeret, {6}, {6, kMeret}},
      {"Hello\n", kMeret + 1, {6, kMeret + 1}, {6, kMeret + 1}},
  };
  for (const auto& e : esetek) {
    Hamis ki;
    std::ostream os(&ki);
    const std::string darab(e.darab, 'x');
    os << e.elotte << darab;
    EXPECT_EQ(Meretek(ki), e.flushElott) << e.elotte.size() << " + " << e.darab;
    os << std::flush;
    EXPECT_EQ(Meretek(ki), e.flushUtan) << e.elotte.size() << " + " << e.darab;
    EXPECT_EQ(ki.Osszes(), e.elotte + darab);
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

// The device takes the first writes, a few bytes at a time, and fails a
// later one: nothing after the failure reaches it, not even a long piece
// that would go to it directly.
TEST(Kimenet, NothingIsWrittenAfterAFailedWrite) {
  for (std::size_t hibas : {0, 1, 3}) {
    Hamis ki;
    ki.legfeljebb = 4;
    ki.hibas = hibas;
    std::ostream os(&ki);
    const std::string hosszu = "abcdefgh" + std::string(2 * Kimenet::kMeret, 'x');
    os << "abcdefgh" << hosszu.substr(8) << "tail" << std::flush;
    EXPECT_TRUE(os.bad()) << hibas;
    EXPECT_EQ(ki.irasok.size(), hibas + 1) << hibas;
    EXPECT_EQ(ki.Osszes(), hosszu.substr(0, 4 * hibas)) << hibas;
  }
}

// A device that takes nothing, yet reports no error, fails the write at
// once: it is not asked again for the same bytes, although it would take
// them then.
TEST(Kimenet, DeviceThatTakesNothingIsAFailure) {
  Hamis ki;
  ki.hibas = 0;
  ki.valasz = 0;
  std::ostream os(&ki);
  os << "Hello world!\n" << std::flush;
  EXPECT_TRUE(os.bad());
  EXPECT_EQ(ki.irasok.size(), 1U);
}

// The run ends at the first failed write of the trace. A trace line,
// "<flight number read>,<flight judged>", leaves in one write: copied into
// the buffer where it fits, gathered from its pieces where it does not. The
// first trace line below fails, at each length around what the buffer
// holds.
TEST(KimenetDeathTest, FailedTraceWriteEndsTheRun) {
  const std::string hosszu(70000, 'L');
  const auto ketJarat = [](const std::string& elso, const std::string& masodik) {
    return elso + " 1 100 40\n" + masodik + " 1 100 40\n\n";
  };
  const std::size_t teli = Kimenet::kMeret;
  struct {
    std::string adatok;
    std::size_t hibas;
  } const esetek[] = {
      // The second trace line is lost.
      {"A 1 100 40\nB 1 100 40\nC 1 100 40\nD 1 100 40\n\n", 1},
      // The second trace line, after one longer than the buffer, is lost.
      {hosszu + " 1 100 40\n\n", 1},
      // The flight number read is longer than the buffer.
      {ketJarat("A", hosszu), 0},
      // It fills the buffer, and ',' is one byte more.
      {ketJarat("A", std::string(teli, 'L')), 0},
      // The line is one byte longer than the buffer.
      {ketJarat(std::string(teli - 2, 'L'), "B"), 0},
      // The line fills the buffer exactly.
      {ketJarat(std::string(teli - 3, 'L'), "B"), 0},
      // A short line.
      {ketJarat("A", "B"), 0},
  };
  for (const auto& e : esetek) {
    Mappa mappa;
    const auto fut = [&mappa, &e] {
      Hamis ki;
      ki.hibas = e.hibas;
      Atiranyit a(&ki);
      Felsorol(mappa, e.adatok);
    };
    EXPECT_EXIT(fut(), ::testing::ExitedWithCode(1), "^Irasi hiba\r?\n$") << e.adatok.size();
  }
}

// A 32-bit program opens a file past 2 GiB only with 64-bit file offsets.
// Under qemu-user the host's 64-bit kernel opens any file, so there the
// static_assert in Rendszer.cpp is what holds the build to them.
TEST(Fajl, OpensAFilePast2GiB) {
  Mappa mappa;
  const std::string nev = mappa.Ir("Adatok.txt", "A 1 100 40\n");
  // Zeros that take no disk space where the file system allows.
  std::filesystem::resize_file(nev, (std::uintmax_t{1} << 31) + 16);
  Fajl f;
  ASSERT_TRUE(f.Nyit(nev));
  char eleje[4] = {};
  EXPECT_EQ(f.Olvas(eleje, sizeof eleje), 4);
  EXPECT_EQ(std::string(eleje, 4), "A 1 ");
}

#ifndef _WIN32

// Under qemu-user for i386 a signal handled while a second thread runs
// spoils the threads' identities (joining one fails with EDEADLK), so the
// signal tests cannot run there.
#if defined(JARATOK_EMULATOR) && defined(__i386__)
constexpr bool kJelzesekMukodnek = false;
#else
constexpr bool kJelzesekMukodnek = true;
#endif
constexpr char kNincsJelzes[] = "qemu-user for i386 mishandles a signal while two threads run";

std::atomic<int> jelzesek{0};

extern "C" void Jelzes(int /*jel*/) { jelzesek.fetch_add(1); }

// Runs muvelet in this thread while another thread sends this one SIGUSR1
// every few milliseconds, installed without SA_RESTART, so that a system
// call that waits in muvelet fails with EINTR each time unless it is
// retried. Once muvelet has been signalled ten times, feloldas runs on the
// other thread to let it finish; the signals go on until it has. A muvelet
// that has not finished a minute after feloldas hangs: the process
// aborts. Returns how many signals came.
int Megszakitva(const std::function<void()>& muvelet, const std::function<void()>& feloldas) {
  struct sigaction uj = {};
  struct sigaction regi = {};
  uj.sa_handler = Jelzes;
  sigemptyset(&uj.sa_mask);
  sigaction(SIGUSR1, &uj, &regi);
  jelzesek = 0;
  std::atomic<bool> kesz{false};
  const pthread_t cel = pthread_self();
  std::thread jelzo([&kesz, &feloldas, cel] {
    using Ora = std::chrono::steady_clock;
    Ora::time_point hatarido = Ora::time_point::max();
    while (!kesz) {
      pthread_kill(cel, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (hatarido == Ora::time_point::max() && jelzesek >= 10) {
        feloldas();
        hatarido = Ora::now() + std::chrono::seconds(60);
      }
      if (Ora::now() > hatarido) {
        std::fputs("the interrupted call never returns\n", stderr);
        std::abort();
      }
    }
  });
  muvelet();
  kesz = true;
  jelzo.join();
  sigaction(SIGUSR1, &regi, nullptr);
  return jelzesek;
}

// A FIFO in a folder of its own, opened for reading through a Fajl and for
// writing; the Fajl's read then waits until something is written or the
// writer is closed.
class Cso {
 public:
  Cso() : nev((mappa.Ut() / "Adatok.txt").string()) {
    mkfifo(nev.c_str(), 0600);
    // A reader that does not wait lets the writer open, and the writer lets
    // the Fajl open without waiting.
    const int tarto = open(nev.c_str(), O_RDONLY | O_NONBLOCK);
    iro = open(nev.c_str(), O_WRONLY | O_NONBLOCK);
    nyitva = f.Nyit(nev);
    close(tarto);
  }
  ~Cso() { Lezar(); }
  Cso(const Cso&) = delete;
  Cso& operator=(const Cso&) = delete;

  void Lezar() {
    if (iro >= 0) close(iro);
    iro = -1;
  }

  Mappa mappa;
  std::string nev;
  int iro = -1;
  Fajl f;
  bool nyitva = false;
};

// What one read of f gives: its bytes, or "error".
std::string Olvasas(Fajl& f) {
  char puffer[16];
  const std::ptrdiff_t n = f.Olvas(puffer, sizeof puffer);
  return n < 0 ? "error" : std::string(puffer, static_cast<std::size_t>(n));
}

TEST(Fajl, ReadInterruptedBySignalIsRetried) {
  if (!kJelzesekMukodnek) GTEST_SKIP() << kNincsJelzes;
  Cso cso;
  ASSERT_TRUE(cso.nyitva);
  ASSERT_GE(cso.iro, 0);
  std::string olvasott;
  ssize_t irt = 0;
  const int jelek = Megszakitva([&] { olvasott = Olvasas(cso.f); },
                                [&cso, &irt] { irt = write(cso.iro, "A 1", 3); });
  EXPECT_GE(jelek, 10);
  EXPECT_EQ(irt, 3);
  EXPECT_EQ(olvasott, "A 1");
}

TEST(Fajl, EndOfFileAfterAnInterruptedReadIsTheEnd) {
  if (!kJelzesekMukodnek) GTEST_SKIP() << kNincsJelzes;
  Cso cso;
  ASSERT_TRUE(cso.nyitva);
  std::string olvasott = "not read";
  Megszakitva([&] { olvasott = Olvasas(cso.f); }, [&cso] { cso.Lezar(); });
  EXPECT_EQ(olvasott, "");
}

TEST(Fajl, OpenInterruptedBySignalIsRetried) {
  if (!kJelzesekMukodnek) GTEST_SKIP() << kNincsJelzes;
  Mappa mappa;
  const std::string nev = (mappa.Ut() / "Adatok.txt").string();
  ASSERT_EQ(mkfifo(nev.c_str(), 0600), 0);
  Fajl f;
  bool nyitva = false;
  int iro = -1;
  // Opening a FIFO waits for a writer.
  Megszakitva([&] { nyitva = f.Nyit(nev); },
              [&] { iro = open(nev.c_str(), O_WRONLY | O_NONBLOCK); });
  EXPECT_TRUE(nyitva);
  EXPECT_GE(iro, 0);
  if (iro >= 0) close(iro);
}

// Standard output is a pipe that is full: the write waits until the pipe's
// reader takes what it holds, also the gathering write of a line longer
// than the buffer.
TEST(Fajl, WriteInterruptedBySignalIsRetried) {
  if (!kJelzesekMukodnek) GTEST_SKIP() << kNincsJelzes;
  const std::string hosszu(Kimenet::kMeret + 1, 'L');
  for (const std::string& jarat : {std::string("A"), hosszu}) {
    int cso[2];
    ASSERT_EQ(pipe(cso), 0);
    fcntl(cso[1], F_SETFL, O_NONBLOCK);
    std::size_t tele = 0;
    for (char c[4096] = {}; write(cso[1], c, sizeof c) > 0;) tele += sizeof c;
    for (char c = 0; write(cso[1], &c, 1) > 0;) ++tele;
    fcntl(cso[1], F_SETFL, 0);
    std::cout.flush();
    const int stdout_ = dup(1);
    dup2(cso[1], 1);
    const std::string vart = "B," + jarat + "\n";
    bool jo = false;
    std::string olvasott;
    Megszakitva(
        [&jo, &jarat] {
          jo = Kimenet().Sor({"B", ",", jarat, "\n"});
        },
        [&cso, &olvasott, tele, &vart] {
          // What filled the pipe, then the line.
          std::vector<char> c(tele + vart.size());
          for (std::size_t n = 0; n < c.size();) {
            // A writer that has given up sends no more.
            pollfd p{cso[0], POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0) break;
            const ssize_t k = read(cso[0], c.data() + n, c.size() - n);
            if (k <= 0) break;
            n += static_cast<std::size_t>(k);
          }
          olvasott.assign(c.begin() + static_cast<std::ptrdiff_t>(tele), c.end());
        });
    dup2(stdout_, 1);
    close(stdout_);
    close(cso[1]);
    close(cso[0]);
    EXPECT_TRUE(jo) << jarat.size();
    EXPECT_TRUE(olvasott == vart) << jarat.size() << " bytes of flight number";
  }
}

// Bytes already in the buffer, then a line longer than the room left: the
// buffer and the line's four pieces, five in all, leave in one writev. A
// socket of messages (SOCK_SEQPACKET) keeps each write as one message.
TEST(Kimenet, BufferAndALongLineLeaveInOneGatheringWrite) {
  int s[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, s) != 0) {
    GTEST_SKIP() << "no message sockets (SOCK_SEQPACKET) on this system";
  }
  const std::string jarat(Kimenet::kMeret, 'L');
  std::cout.flush();
  const int stdout_ = dup(1);
  dup2(s[1], 1);
  bool jo = false;
  {
    Kimenet ki;
    ki.sputn("Hi\n", 3);
    jo = ki.Sor({"B", ",", jarat, "\n"});
  }
  dup2(stdout_, 1);
  close(stdout_);
  close(s[1]);
  std::vector<std::string> uzenetek;
  std::vector<char> puffer(4 * Kimenet::kMeret);
  for (ssize_t n; (n = recv(s[0], puffer.data(), puffer.size(), 0)) > 0;) {
    uzenetek.emplace_back(puffer.data(), static_cast<std::size_t>(n));
  }
  close(s[0]);
  EXPECT_TRUE(jo);
  ASSERT_EQ(uzenetek.size(), 1U);
  EXPECT_TRUE(uzenetek[0] == "Hi\nB," + jarat + "\n");
}

// The lowest descriptor that is free; open gives it next.
int SzabadLeiro() {
  const int fd = open("/dev/null", O_RDONLY);
  close(fd);
  return fd;
}

TEST(Fajl, ReopeningAndDestructionCloseTheFile) {
  Mappa mappa;
  const std::string nev = mappa.Ir("Adatok.txt", "A 1 100 40\n");
  const int szabad = SzabadLeiro();
  {
    Fajl f;
    ASSERT_TRUE(f.Nyit(nev));
    ASSERT_TRUE(f.Nyit(nev));
    EXPECT_EQ(SzabadLeiro(), szabad + 1) << "the first open's descriptor is still held";
  }
  EXPECT_EQ(SzabadLeiro(), szabad) << "destruction left the file open";
}

// With standard input closed the data file opens as descriptor 0, which is
// a descriptor like any other: Zar frees it.
TEST(Fajl, ZarFreesDescriptorZero) {
  Mappa mappa;
  const std::string nev = mappa.Ir("Adatok.txt", "A 1 100 40\n");
  const int bemenet = dup(0);
  ASSERT_GE(bemenet, 0);
  close(0);
  Fajl f;
  const bool nyitva = f.Nyit(nev);
  const bool nulladik = fcntl(0, F_GETFD) != -1;
  f.Zar();
  const bool felszabadult = fcntl(0, F_GETFD) == -1;
  dup2(bemenet, 0);
  close(bemenet);
  EXPECT_TRUE(nyitva);
  EXPECT_TRUE(nulladik) << "the file did not get descriptor 0";
  EXPECT_TRUE(felszabadult) << "Zar left descriptor 0 open";
}

TEST(Fajl, ChildProcessesDoNotInheritTheFile) {
  Mappa mappa;
  const std::string nev = mappa.Ir("Adatok.txt", "A 1 100 40\n");
  const int fd = SzabadLeiro();
  Fajl f;
  ASSERT_TRUE(f.Nyit(nev));
  ASSERT_EQ(SzabadLeiro(), fd + 1);
  // true's input from descriptor fd fails unless the shell has inherited it.
  const std::string parancs = "true 2>/dev/null <&" + std::to_string(fd);
  EXPECT_NE(std::system(parancs.c_str()), 0);
}

#else

TEST(Fajl, SignalsAndDescriptors) {
  GTEST_SKIP() << "signals, FIFOs and descriptor numbers as these tests use them are POSIX";
}

#endif

}  // namespace
