/*
 * Checks how the sysop's keyboard bytes become keys, above all when time alone decides what an ESC
 * means. The decoder tests pass the time in by hand; the terminal tests write to a pipe, with a
 * fake clock where a timeout matters.
 */
#include "platform/line/keyboard.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace vek {
namespace {

std::string Drain(KeyDecoder& d) {
  std::string keys;
  while (d.KeyWaiting()) keys.push_back(static_cast<char>(d.ReadKey()));
  return keys;
}

// Built from a list because a literal starting with NUL would make an empty string.
std::string Ext(uint8_t scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

// Every spelling of a key through this decoder and the caller's: escape_keys_test.cpp.

TEST(KeyDecoder, LoneEscAfterTimeoutEscWithLetterIsAlt) {
  KeyDecoder d;
  d.Feed("\x1b", 100);
  EXPECT_EQ(d.MsUntilTimeout(100), 50);
  d.Tick(149);
  EXPECT_EQ(Drain(d), "");
  d.Tick(150);
  EXPECT_EQ(Drain(d), "\x1b");
  EXPECT_EQ(d.MsUntilTimeout(150), -1);

  d.Feed("\x1b", 200);
  // 49 ms after the ESC, one short of the timeout, so the two bytes still make Alt+D.
  d.Feed("d", 249);
  EXPECT_EQ(Drain(d), Ext(0x20));

  d.Feed("\x1b", 300);
  // The ESC is settled at exactly 50 ms, so the "d" fed at that same moment is a plain key.
  d.Tick(350);
  d.Feed("d", 350);
  EXPECT_EQ(Drain(d), "\x1b" "d");
}

TEST(KeyDecoder, TimeoutSettlesWhatBeginsASequence) {
  struct Case {
    std::string input;
    std::string keys;
  };
  const Case cases[] = {
      {"\x1bO", Ext(0x18)},  // Alt+O: only time tells it from F1's start
      {"\x1b[", Ext(0x1A)},  // Alt+[
      {"\xC3", "?"},         // a UTF-8 character that never finished
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.Feed(c.input, 0);
    d.Tick(49);
    EXPECT_EQ(Drain(d), "") << c.input;
    d.Tick(50);
    EXPECT_EQ(Drain(d), c.keys) << c.input;
  }
}

TEST(TtyKeyboard, ReadsWhatArrivedAndLetsALoneEscThroughInTime) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  test::FakeClock clock;
  TtyKeyboard kb(p[0], clock);
  EXPECT_FALSE(kb.KeyWaiting());
  EXPECT_EQ(kb.PollFd(), p[0]);

  ASSERT_EQ(write(p[1], "\x1b[Ax", 4), 4);
  ASSERT_TRUE(kb.KeyWaiting());
  EXPECT_EQ(kb.ReadKey(), 0);
  EXPECT_EQ(kb.ReadKey(), 0x48);
  EXPECT_EQ(kb.ReadKey(), 'x');

  ASSERT_EQ(write(p[1], "\x1b", 1), 1);
  EXPECT_FALSE(kb.KeyWaiting());
  EXPECT_EQ(kb.MsUntilTimeout(), 50);
  clock.Advance(50);
  ASSERT_TRUE(kb.KeyWaiting());
  EXPECT_EQ(kb.ReadKey(), 0x1B);

  close(p[1]);
  EXPECT_FALSE(kb.KeyWaiting());
  EXPECT_TRUE(kb.InputEnded());
  // poll skips a negative descriptor; the closed pipe itself would report a hang-up on every call
  // and keep a waiting loop spinning.
  EXPECT_EQ(kb.PollFd(), -1);
  close(p[0]);
}

TEST(ReadLocalLine, OneLineAtATimeInCp437) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  std::string typed = "J\xC3\xBCrgen Sysop\r\nabcdef";
  ASSERT_EQ(write(p[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  // With the writing end closed, the last call below meets the end of input instead of waiting for
  // more.
  close(p[1]);
  EXPECT_EQ(ReadLocalLine(p[0]), "J\x81rgen Sysop");
  // The "def" past the cap is discarded, not kept for the next call, which finds nothing.
  EXPECT_EQ(ReadLocalLine(p[0], 3), "abc");  // the last line has no end; length capped
  EXPECT_EQ(ReadLocalLine(p[0]), std::nullopt);
  close(p[0]);
}

}  // namespace
}  // namespace vek
