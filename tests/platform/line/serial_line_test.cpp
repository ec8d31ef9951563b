#include "platform/line/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "support/fakes.h"

namespace vek {
namespace {

// A clock on which every look at the time finds it further on, so waits
// that count ticks use up their budget in a few poll slices.
class SteppingClock : public test::FakeClock {
 public:
  explicit SteppingClock(int64_t step_ms) : step_ms_(step_ms) {}
  int64_t MonotonicMs() override {
    Advance(step_ms_);
    return FakeClock::MonotonicMs();
  }

 private:
  int64_t step_ms_;
};

bool Readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0;
}

// The line on the slave end of a pseudo-terminal named by VEKOIL_COM1; the
// test plays the caller on the master end.
class PtyLine : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256];
    int slave = -1;
    ASSERT_EQ(openpty(&master_, &slave, name, nullptr, nullptr), 0);
    close(slave);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    setenv("VEKOIL_COM1", name, 1);
  }
  void TearDown() override {
    unsetenv("VEKOIL_COM1");
    CloseMaster();
  }

  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // What reaches the caller: up to `want` bytes, waiting at most `timeout_ms`
  // for each next piece.
  std::string Received(size_t want, int timeout_ms = 2000) {
    std::string out;
    char buf[4096];
    while (out.size() < want && Readable(master_, timeout_ms)) {
      ssize_t n = read(master_, buf, std::min(sizeof buf, want - out.size()));
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

  // Lets what the caller typed reach the line and pulls it into the ring.
  void Deliver(TtySerialLine& line) {
    ASSERT_TRUE(Readable(line.PollFd(), 2000));
    line.ComDataWaiting();
  }

  std::string ReadAll(TtySerialLine& line, size_t want) {
    std::string out;
    for (int tries = 0; tries < 40 && out.size() < want; ++tries) {
      while (line.ComDataWaiting()) out += static_cast<char>(line.ComReadByte());
      if (out.size() < want) Readable(line.PollFd(), 50);
    }
    return out;
  }

  int master_ = -1;
};

TEST(ComDevicePath, EnvironmentOrTheStandardDevice) {
  unsetenv("VEKOIL_COM3");
  EXPECT_EQ(ComDevicePath(3), "/dev/ttyS2");
  setenv("VEKOIL_COM3", "", 1);
  EXPECT_EQ(ComDevicePath(3), "/dev/ttyS2");
  setenv("VEKOIL_COM3", "/dev/pts/7", 1);
  EXPECT_EQ(ComDevicePath(3), "/dev/pts/7");
  unsetenv("VEKOIL_COM3");
}

TEST(TermiosFraming, FlagsFollowTheLineControlByte) {
  struct Case {
    uint8_t lcr;
    tcflag_t flags;
  };
  const tcflag_t kFraming = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
  const Case cases[] = {
      {0x03, CS8},
      {0x1A, CS7 | PARENB},
      {0x0F, CS8 | CSTOPB | PARENB | PARODD},
      {0x00, CS5},
  };
  for (const Case& c : cases) {
    tcflag_t before = CREAD | CRTSCTS | CS6 | PARODD | CSTOPB;
    tcflag_t after = CflagForLineControl(before, c.lcr);
    EXPECT_EQ(after & kFraming, c.flags) << int(c.lcr);
    EXPECT_EQ(after & ~kFraming, CREAD | CRTSCTS) << int(c.lcr);
  }
}

TEST_F(PtyLine, OpensOnlyValidPortsOnTerminalsOnce) {
  TtySerialLine line;
  for (int port : {0, 5, -1}) {
    line.ComOpen(port);
    EXPECT_FALSE(line.IsOpen()) << port;
  }
  for (const char* device : {"/nonexistent/ttyS9", "/dev/null"}) {
    setenv("VEKOIL_COM2", device, 1);
    line.ComOpen(2);
    EXPECT_FALSE(line.IsOpen()) << device;
    EXPECT_EQ(line.PollFd(), -1);
    EXPECT_NE(line.OpenError().find(device), std::string::npos) << line.OpenError();
  }
  unsetenv("VEKOIL_COM2");

  line.ComOpen(1);
  ASSERT_TRUE(line.IsOpen()) << line.OpenError();
  EXPECT_EQ(line.OpenError(), "");
  int fd = line.PollFd();
  line.ComOpen(1);
  line.ComOpen(2);
  EXPECT_EQ(line.PollFd(), fd);  // already open: nothing changes
}

TEST_F(PtyLine, BytesPassUnchangedBothWays) {
  TtySerialLine line;
  line.ComOpen(1);
  ASSERT_TRUE(line.IsOpen()) << line.OpenError();
  EXPECT_FALSE(line.ComDataWaiting());
  EXPECT_EQ(line.ComReadByte(), 0xFF);

  line.ComSendBytes("Hi\r\n");
  line.ComSendByte(0xFF);
  line.ComSendByte(0x00);
  EXPECT_EQ(Received(6), std::string("Hi\r\n\xFF\0", 6));

  // XON and XOFF steer output and never reach the reader; CR stays CR.
  Type("ab\x13" "c\x11" "d\r\x80\x03");
  EXPECT_EQ(ReadAll(line, 6), "abcd\r\x80\x03");
  EXPECT_EQ(line.ComReadByte(), 0xFF);
}

// XOFF holds output until the caller sends XON or any other byte, which is kept.
class XoffRelease : public PtyLine, public ::testing::WithParamInterface<std::string> {};

TEST_P(XoffRelease, HoldsOutputUntilReleased) {
  const std::string release = GetParam();
  TtySerialLine line;
  line.ComOpen(1);
  ASSERT_TRUE(line.IsOpen()) << line.OpenError();
  Type("\x13");
  Deliver(line);
  std::thread sender([&line] { line.ComSendByte('A'); });
  EXPECT_EQ(Received(1, 150), "") << "sent while held";
  Type(release);
  EXPECT_EQ(Received(1), "A");
  CloseMaster();  // frees the sender should it still be waiting
  sender.join();
  EXPECT_EQ(line.ComDataWaiting(), release == "z");
  if (release == "z") {
    EXPECT_EQ(line.ComReadByte(), 'z');
  }
}

INSTANTIATE_TEST_SUITE_P(XonOrAnyByte, XoffRelease, ::testing::Values("\x11", "z"));

TEST_F(PtyLine, CarrierHoldsUntilTheCallerHangsUp) {
  TtySerialLine line;
  EXPECT_FALSE(line.CarrierPresent());  // not open
  line.ComOpen(1);
  ASSERT_TRUE(line.IsOpen()) << line.OpenError();
  EXPECT_TRUE(line.CarrierPresent());
  Type("\x13q");  // typed just before hanging up: still readable after
  Deliver(line);
  Type("\x13");
  Deliver(line);
  CloseMaster();
  bool lost = false;
  for (int tries = 0; tries < 40 && !lost; ++tries) {
    lost = !line.CarrierPresent();
    if (!lost) Readable(line.PollFd(), 50);
  }
  ASSERT_TRUE(lost);  // else the held send below would wait for ever
  line.ComSendByte('A');  // held by XOFF, but no carrier: returns at once
  EXPECT_EQ(line.ComReadByte(), 'q');
  EXPECT_EQ(line.ComReadByte(), 0xFF);
}

TEST_F(PtyLine, BytesTheLineNeverTakesAreDroppedAfterTheBudget) {
  SteppingClock clock(30000);  // each look at the clock: 30 s later
  TtySerialLine line(clock);
  line.ComOpen(1);
  ASSERT_TRUE(line.IsOpen()) << line.OpenError();
  const std::string flood(1 << 20, 'x');  // far more than the pty buffers while nobody reads
  line.ComSendBytes(flood);
  line.ComSendByte('y');  // still full: dropped too
  std::string got;
  char buf[4096];
  while (Readable(master_, 200)) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  line.ComSendByte('Z');  // a fresh budget, and room again
  got += Received(1);
  ASSERT_GT(got.size(), 1u);
  EXPECT_LT(got.size(), flood.size());
  EXPECT_EQ(got.back(), 'Z');
  EXPECT_EQ(got.find_first_not_of('x'), got.size() - 1);
}

// The budget is for a line that stops taking bytes, not for a long text: each
// time the line takes some, the rest starts a fresh budget.
TEST_F(PtyLine, ASteadilyReadingCallerGetsAllOfALongText) {
  SteppingClock clock(10000);
  TtySerialLine line(clock);
  line.ComOpen(1);
  ASSERT_TRUE(line.IsOpen()) << line.OpenError();
  const std::string text(1 << 20, 'x');
  std::string got;
  std::thread caller([&] { got = Received(text.size()); });
  line.ComSendBytes(text);
  caller.join();
  EXPECT_EQ(got.size(), text.size());
}

// A pseudo-terminal keeps the speed and the stop bits; it forces 8 data bits
// without parity, so those are checked on the flags alone (TermiosFraming).
TEST_F(PtyLine, SetParamsSetsTheNearestSpeedAndTheStopBits) {
  TtySerialLine line;
  line.ComSetParams(19200, 8, 0, 2);  // not open: nothing to set
  line.ComOpen(1);
  ASSERT_TRUE(line.IsOpen()) << line.OpenError();
  struct Case {
    int32_t speed;
    int data, parity, stop;
    speed_t want_speed;
    bool want_two_stop_bits;
  };
  const Case cases[] = {
      {2400, 8, 0, 1, B2400, false},
      {14400, 7, 1, 2, B19200, true},
      {0, 9, 0, 1, B19200, true},  // speed 0 and a bad framing change nothing
      {-300, 8, 0, 3, B19200, true},
      {115200, 8, 0, 1, B115200, false},
  };
  for (const Case& c : cases) {
    line.ComSetParams(c.speed, c.data, c.parity, c.stop);
    termios t{};
    ASSERT_EQ(tcgetattr(master_, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.want_speed) << c.speed;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.want_two_stop_bits) << c.speed;
  }
}

TEST_F(PtyLine, CloseKeepsWhatWasSentAndIsHarmlessTwice) {
  TtySerialLine line;
  line.ComClose();  // never opened
  line.ComOpen(1);
  ASSERT_TRUE(line.IsOpen()) << line.OpenError();
  line.ComSendBytes("bye");
  line.ComClose();
  line.ComClose();
  EXPECT_FALSE(line.IsOpen());
  EXPECT_EQ(line.PollFd(), -1);
  EXPECT_FALSE(line.CarrierPresent());
  line.ComSendByte('!');  // closed: goes nowhere
  EXPECT_EQ(Received(3), "bye");

  line.ComOpen(1);  // the port opens again after a close
  ASSERT_TRUE(line.IsOpen()) << line.OpenError();
  Type("k");
  EXPECT_EQ(ReadAll(line, 1), "k");
}

// A pseudo-terminal standing in for the port is gauged: once it is full the
// caller has read all but what it holds; once the caller has read it all
// and the pace is known, the progress comes to what was sent.
TEST_F(PtyLine, APseudoTerminalPortTellsHowFarTheCallerHasRead) {
  TtySerialLine line;
  line.ComOpen(1);
  ASSERT_TRUE(line.IsOpen()) << line.OpenError();
  std::optional<LineProgress> start = line.Progress();
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->written, 0u);
  line.AbandonSends(true);  // a send the line does not take is not waited for
  line.ComSendBytes(std::string(64 * 1024, 'x'));
  std::optional<LineProgress> full = line.Progress();
  ASSERT_TRUE(full.has_value());
  ASSERT_GT(full->written, PseudoTerminalCapacity() / 2);
  EXPECT_EQ(full->read, full->written - std::min<uint64_t>(full->written, PseudoTerminalCapacity()));
  EXPECT_EQ(full->read_at_least, full->read);
  EXPECT_EQ(Received(full->written).size(), full->written);
}

}  // namespace
}  // namespace vek
