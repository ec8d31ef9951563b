// The lines a caller reaches the door by besides the serial port: standard
// input and output or a socket (with telnet or without), and the UTF-8
// translation on top of any line.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/line/stream_line.h"
#include "platform/line/telnet_filter.h"
#include "platform/line/utf8_line.h"
#include "support/fakes.h"

namespace vek {
namespace {

std::string ReadAvailable(int fd, int timeout_ms = 200) {
  std::string out;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return out;
    char buf[1024];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return out;
    out.append(buf, static_cast<size_t>(n));
    timeout_ms = 20;
  }
}

void Write(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string ReadLine(SerialLine& line) {
  std::string got;
  for (int i = 0; i < 20 && !line.ComDataWaiting(); ++i) usleep(10000);
  while (line.ComDataWaiting()) got.push_back(static_cast<char>(line.ComReadByte()));
  return got;
}

class SocketPair : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    for (int& fd : fds_) {
      if (fd >= 0) close(fd);
    }
  }
  int door() const { return fds_[0]; }
  int caller() const { return fds_[1]; }
  void CallerHangsUp() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
  test::FakeClock clock_;
};

TEST_F(SocketPair, TelnetLineNegotiatesFiltersAndDoublesFFh) {
  StreamLine line(door(), door(), {.telnet = true, .negotiate = true}, clock_);
  line.ComOpen(0);
  EXPECT_EQ(ReadAvailable(caller()), TelnetFilter().Opening());

  // A NAWS report torn across two writes between two keys, an offer the door
  // refuses, and the caller's Enter as CR NUL.
  Write(caller(), "D\xff\xfa\x1f\x00");
  EXPECT_EQ(ReadLine(line), "D");
  Write(caller(), std::string("\x51\x00\x19\xff\xf0\xff\xfb\x18" "B\r\x00", 11));
  EXPECT_EQ(ReadLine(line), "B\r");
  EXPECT_EQ(ReadAvailable(caller()), "\xff\xfe\x18");  // DONT TERMINAL-TYPE

  line.ComSendBytes("a\xff" "b");
  EXPECT_EQ(ReadAvailable(caller()), "a\xff\xff" "b");
  EXPECT_TRUE(line.CarrierPresent());
  CallerHangsUp();
  EXPECT_FALSE(line.CarrierPresent());
  line.ComSendBytes("after");  // the write fails; nothing crashes or waits
  EXPECT_FALSE(line.CarrierPresent());
}

// Answers are sent after each read, never from inside a send that reads on
// its way, so a flood of requests cannot stack sends within sends.
TEST_F(SocketPair, AFloodOfRequestsIsAnsweredReadByRead) {
  StreamLine line(door(), door(), {.telnet = true}, clock_);
  line.ComOpen(0);
  std::string flood;
  for (int i = 0; i < 20000; ++i) flood += "\xff\xfd\x18";  // DO TERMINAL-TYPE, again and again
  Write(caller(), flood + "k");
  // The caller reads the answers as they come (the door's socket keeps a
  // small send buffer, so answers nobody reads would hold the door).
  std::string answers;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) answers += ReadAvailable(caller(), 20);
  });
  std::string keys;
  for (int i = 0; i < 200 && keys.empty(); ++i) keys = ReadLine(line);
  done = true;
  reader.join();
  EXPECT_EQ(keys, "k");
  answers += ReadAvailable(caller());
  EXPECT_GT(answers.size(), 0u);
  EXPECT_LE(answers.size(), flood.size());
  for (size_t i = 0; i + 3 <= answers.size(); i += 3) {
    ASSERT_EQ(answers.substr(i, 3), "\xff\xfc\x18");  // WONT TERMINAL-TYPE
  }
}

TEST_F(SocketPair, PlainLineIsBytesAsTheyAreWithXonXoffAndOneEnterPerLineEnd) {
  StreamLine line(door(), door(), {}, clock_);
  line.ComOpen(0);
  EXPECT_EQ(ReadAvailable(caller(), 50), "");  // no negotiation without telnet
  Write(caller(), "\xff\xfb\x01\r\na\nb\r");
  Write(caller(), std::string("\0c\r", 3));
  Write(caller(), "\nd");
  EXPECT_EQ(ReadLine(line), "\xff\xfb\x01\ra\rb\rc\rd");
  line.ComSendBytes("\xff");
  EXPECT_EQ(ReadAvailable(caller()), "\xff");
  Write(caller(), "\x13");  // XOFF, then a hang-up ends the hold
  EXPECT_FALSE(line.ComDataWaiting());
  CallerHangsUp();
  line.ComSendBytes("held");
  EXPECT_FALSE(line.CarrierPresent());
}

TEST(StreamLineOnPipes, EndOfInputAndBrokenOutputAreCarrierLoss) {
  test::FakeClock clock;
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  StreamLine line(in[0], out[1], {}, clock);
  line.ComOpen(0);
  Write(in[1], "k");
  EXPECT_EQ(ReadLine(line), "k");
  line.ComSendBytes("shown");
  EXPECT_EQ(ReadAvailable(out[0]), "shown");
  close(in[1]);
  EXPECT_FALSE(line.CarrierPresent());

  StreamLine second(out[0], out[1], {}, clock);  // output whose reader has gone
  int reader[2];
  ASSERT_EQ(pipe(reader), 0);
  close(reader[0]);
  StreamLine broken(in[0], reader[1], {}, clock);
  broken.ComOpen(0);
  broken.ComSendBytes("x");  // EPIPE (the signal is ignored by the door)
  EXPECT_FALSE(broken.CarrierPresent());
  close(reader[1]);
  close(in[0]);
  close(out[0]);
  close(out[1]);
}

TEST(StreamLineOnTerminal, RawWhileOpenAndTheModeBackAtClose) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  test::FakeClock clock;
  termios before{};
  tcgetattr(slave, &before);
  ASSERT_TRUE(before.c_lflag & ICANON);
  {
    StreamLine line(slave, slave, {}, clock);
    line.ComOpen(0);
    termios during{};
    tcgetattr(slave, &during);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
    Write(master, "x");  // a single key, without Enter
    EXPECT_EQ(ReadLine(line), "x");
    line.ComClose();
  }
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_TRUE(after.c_lflag & ICANON);
  EXPECT_TRUE(after.c_lflag & ECHO);
  // The caller closing the terminal is a hang-up (EIO on the slave).
  StreamLine again(slave, slave, {}, clock);
  again.ComOpen(0);
  close(master);
  EXPECT_FALSE(again.CarrierPresent());
  again.ComClose();
  close(slave);
}

TEST(ConnectedStreamSocket, TellsWhatADescriptorIs) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  int dgram = socket(AF_UNIX, SOCK_DGRAM, 0);
  int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  std::string why;
  EXPECT_TRUE(IsConnectedStreamSocket(sv[0]));
  EXPECT_FALSE(IsConnectedStreamSocket(dgram, &why));
  EXPECT_EQ(why, "not a stream socket");
  EXPECT_FALSE(IsConnectedStreamSocket(unconnected, &why));
  EXPECT_EQ(why, "not connected");
  EXPECT_FALSE(IsConnectedStreamSocket(p[0], &why));
  EXPECT_EQ(why, "not a socket");
  EXPECT_FALSE(IsConnectedStreamSocket(999, &why));
  EXPECT_EQ(why, "not an open descriptor");
  for (int fd : {sv[0], sv[1], dgram, unconnected, p[0], p[1]}) close(fd);
}

TEST(Utf8Line, GlyphsOutAndCodePage437InEvenWhenTorn) {
  test::FakeClock clock;
  test::FakeLine inner(clock);
  inner.ComOpen(1);
  Utf8Line line(inner);
  line.ComSendBytes("\x1b[0;1;33;44m\xC9\xCD\xBB \xF8\xFE\r\n");
  EXPECT_EQ(inner.sent, "\x1b[0;1;33;44m╔═╗ °■\r\n");

  inner.Type("é");         // both bytes at once
  inner.Type("\xE2\x96");  // ■ torn: nothing yet
  EXPECT_EQ(ReadLine(line), "\x82");
  inner.Type("\xA0" "a€\xFFq");  // € has no CP437 byte, FFh is no UTF-8: both dropped
  EXPECT_EQ(ReadLine(line), "\xFE" "aq");
}

}  // namespace
}  // namespace vek

namespace vek {
namespace {

// Before the caller's set is known: the door's bytes go out as they stand;
// keys are read either way, and a whole UTF-8 character tells the set.
TEST(Utf8Line, EitherSetUntilKnown) {
  struct Case {
    const char* name;
    std::vector<std::string> typed;  // each piece arrives on its own
    std::string keys;                // what the door reads
    CharacterSet after;
  } cases[] = {
      {"ASCII", {"Jane\r"}, "Jane\r", CharacterSet::kUnknown},
      {"code page 437 accents", {"Jos\x82 \x81\x94"}, "Jos\x82 \x81\x94", CharacterSet::kUnknown},
      {"UTF-8 accents", {"Jos\xC3\xA9 \xE2\x96\xA0"}, "Jos\x82 \xFE", CharacterSet::kUtf8},
      {"UTF-8 without a code page 437 glyph", {"a\xE2\x82\xAC" "b"}, "ab", CharacterSet::kUtf8},
      // A lead byte typed on its own is a code page 437 key (a box corner).
      {"lone lead byte", {"\xC9", "x"}, "\xC9x", CharacterSet::kUnknown},
      {"lead byte and no continuation", {"\xC9x"}, "\xC9x", CharacterSet::kUnknown},
  };
  for (const Case& c : cases) {
    test::FakeClock clock;
    test::FakeLine inner(clock);
    inner.ComOpen(1);
    Utf8Line line(inner, CharacterSet::kUnknown);
    line.ComSendBytes("\xC9\xCD");
    EXPECT_EQ(inner.sent, "\xC9\xCD") << c.name;
    std::string keys;
    for (const std::string& piece : c.typed) {
      inner.Type(piece);
      keys += ReadLine(line);
    }
    EXPECT_EQ(keys, c.keys) << c.name;
    EXPECT_EQ(line.GetCharacterSet(), c.after) << c.name;
  }
}

TEST(Utf8Line, SetChosenOnTheWay) {
  test::FakeClock clock;
  test::FakeLine inner(clock);
  inner.ComOpen(1);
  Utf8Line line(inner, CharacterSet::kUnknown);
  line.SetCharacterSet(CharacterSet::kCp437);
  inner.Type("\xC3\xA9");  // two code page 437 keys now
  EXPECT_EQ(ReadLine(line), "\xC3\xA9");
  line.ComSendBytes("\xFE");
  EXPECT_EQ(inner.sent, "\xFE");
  line.SetCharacterSet(CharacterSet::kUtf8);
  line.ComSendBytes("\xFE");
  EXPECT_EQ(inner.sent, "\xFE■");
  inner.Type("\xC3\xA9");
  EXPECT_EQ(ReadLine(line), "\x82");
}

}  // namespace
}  // namespace vek
