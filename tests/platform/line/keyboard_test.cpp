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

std::string Ext(uint8_t scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

struct KeyCase {
  std::string input;
  std::string keys;
};

// Every spelling a terminal sends, and what a PC keyboard gave for it.
std::vector<KeyCase> KeyCases() {
  return {
      {"a", "a"},
      {"Z", "Z"},
      {"\r", "\r"},
      {"\t", "\t"},
      {"\x08", "\x08"},
      {"\x7f", "\x08"},                  // DEL from the backspace key
      {std::string(1, '\0'), Ext(0x03)}, // NUL is Ctrl+@, never a bare 0
      {"é", "\x82"},
      {"■", "\xFE"},
      {"€", "?"},
      {"\x1bOP", Ext(0x3B)}, {"\x1b[11~", Ext(0x3B)}, {"\x1b[[A", Ext(0x3B)},
      {"\x1bOQ", Ext(0x3C)}, {"\x1b[12~", Ext(0x3C)}, {"\x1b[[B", Ext(0x3C)},
      {"\x1bOR", Ext(0x3D)}, {"\x1b[13~", Ext(0x3D)}, {"\x1b[[C", Ext(0x3D)},
      {"\x1bOS", Ext(0x3E)}, {"\x1b[14~", Ext(0x3E)}, {"\x1b[[D", Ext(0x3E)},
      {"\x1b[15~", Ext(0x3F)}, {"\x1b[[E", Ext(0x3F)},
      {"\x1b[17~", Ext(0x40)}, {"\x1b[18~", Ext(0x41)}, {"\x1b[19~", Ext(0x42)},
      {"\x1b[20~", Ext(0x43)}, {"\x1b[21~", Ext(0x44)},
      {"\x1b[23~", Ext(0x85)}, {"\x1b[24~", Ext(0x86)},
      {"\x1b[H", Ext(0x47)}, {"\x1b[1~", Ext(0x47)}, {"\x1bOH", Ext(0x47)}, {"\x1b[7~", Ext(0x47)},
      {"\x1b[F", Ext(0x4F)}, {"\x1b[4~", Ext(0x4F)}, {"\x1bOF", Ext(0x4F)}, {"\x1b[8~", Ext(0x4F)},
      {"\x1b[5~", Ext(0x49)}, {"\x1b[6~", Ext(0x51)},
      {"\x1b[A", Ext(0x48)}, {"\x1bOA", Ext(0x48)}, {"\x1b[B", Ext(0x50)}, {"\x1bOB", Ext(0x50)},
      {"\x1b[D", Ext(0x4B)}, {"\x1bOD", Ext(0x4B)}, {"\x1b[C", Ext(0x4D)}, {"\x1bOC", Ext(0x4D)},
      {"\x1b[2~", Ext(0x52)}, {"\x1b[3~", Ext(0x53)}, {"\x1b[Z", Ext(0x0F)},
      {"\x1b" "d", Ext(0x20)}, {"\x1b" "D", Ext(0x20)}, {"\x1bx", Ext(0x2D)}, {"\x1bq", Ext(0x10)},
      {"\x1bm", Ext(0x32)}, {"\x1b" "1", Ext(0x78)},
      {"\x1b[1;5Ax", "x"},               // a key the door has no use for is dropped whole
      {"\x1bO2Px", "x"},                  // so is a shifted F1 in the SS3 form
      {"\x1b[2$", ""},                   // rxvt's shifted Insert
      {"\x1bO\r", Ext(0x18) + "\r"},     // Alt+O, then Enter
      {"\x1b\x1b[A", "\x1b" + Ext(0x48)},// ESC then Up: the second ESC settles the first
      {"\x1b\r", "\x1b\r"},
      {"\x1b" "d\x1b[21~q", Ext(0x20) + Ext(0x44) + "q"},
  };
}

TEST(KeyDecoder, EverySequenceAtOnceAndBytePerByte) {
  for (const KeyCase& c : KeyCases()) {
    KeyDecoder whole;
    whole.Feed(c.input, 0);
    EXPECT_EQ(Drain(whole), c.keys) << "whole: " << c.input;

    // In pieces, each within the timeout of the one before.
    KeyDecoder pieces;
    int64_t t = 0;
    std::string keys;
    for (char b : c.input) {
      pieces.Feed(std::string_view(&b, 1), t);
      pieces.Tick(t += 40);
      keys += Drain(pieces);
    }
    EXPECT_EQ(keys, c.keys) << "pieces: " << c.input;
    pieces.Tick(t + 1000);
    EXPECT_EQ(Drain(pieces), "") << "left pending: " << c.input;
  }
}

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
  d.Feed("d", 249);
  EXPECT_EQ(Drain(d), Ext(0x20));

  d.Feed("\x1b", 300);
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
  EXPECT_EQ(kb.PollFd(), -1);
  close(p[0]);
}

TEST(ReadLocalLine, OneLineAtATimeInCp437) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  std::string typed = "J\xC3\xBCrgen Sysop\r\nabcdef";
  ASSERT_EQ(write(p[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(p[1]);
  EXPECT_EQ(ReadLocalLine(p[0]), "J\x81rgen Sysop");
  EXPECT_EQ(ReadLocalLine(p[0], 3), "abc");  // the last line has no end; length capped
  EXPECT_EQ(ReadLocalLine(p[0]), std::nullopt);
  close(p[0]);
}

}  // namespace
}  // namespace vek
