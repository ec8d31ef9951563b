#include "platform/line/remote_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/line/keyboard.h"

namespace vek {
namespace {

// Keys as text: a character as itself, an extended key as <scan in hex>.
std::string Keys(RemoteKeyDecoder& d) {
  std::string out;
  while (d.KeyWaiting()) {
    RemoteKey k = d.ReadKey();
    if (k.Extended()) {
      char buf[8];
      snprintf(buf, sizeof buf, "<%02X>", k.scan);
      out += buf;
    } else {
      out.push_back(static_cast<char>(k.ch));
    }
  }
  return out;
}

TEST(RemoteKeyDecoder, SequencesAreOneKeyWholeOrTornWithinTheDelay) {
  struct Case {
    std::string input;
    std::string keys;
  } cases[] = {
      {"\x1b[A\x1b[B\x1b[C\x1b[D", "<48><50><4D><4B>"},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", "<48><50><4D><4B>"},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", "<3B><3C><3D><3E>"},
      {"\x1b[17~\x1b[21~\x1b[1~\x1b[4~", "<40><44><47><4F>"},
      {"B\x1b[Bq", "B<50>q"},                 // the letters of a sequence are never keys
      {"ab\x7f" "c\b", "ab\bc\b"},            // DEL, the usual Backspace of terminals, is BS
      {"\x1b[12;5Rd", "d"},                   // a late cursor report is dropped whole
      {"\x1b[1;5Ax", "x"},                    // so is a key the door has no use for
      {"\x1bx", "\x1bx"},                     // ESC then a letter: both keys
      {"\x1b\x1b[A", "\x1b<48>"},
      {"\x1b\r", "\x1b\r"},
      {"\x1b[\x01", "\x01"},                  // a broken sequence: the odd byte stands
  };
  for (const Case& c : cases) {
    RemoteKeyDecoder whole;
    whole.Feed(c.input, 0);
    EXPECT_EQ(Keys(whole), c.keys) << "whole";

    RemoteKeyDecoder torn;
    int64_t t = 0;
    std::string keys;
    for (char b : c.input) {
      torn.Feed(std::string_view(&b, 1), t);
      torn.Tick(t += 100);  // within the delay of the byte before
      keys += Keys(torn);
    }
    torn.Tick(t + 1000);
    keys += Keys(torn);
    EXPECT_EQ(keys, c.keys) << "torn";
  }
}

TEST(RemoteKeyDecoder, LoneEscSettlesAfterTheDelay) {
  RemoteKeyDecoder d;
  d.Feed("\x1b", 1000);
  EXPECT_EQ(d.MsUntilTimeout(1000), RemoteKeyDecoder::kDefaultEscTimeoutMs);
  d.Tick(1100);
  EXPECT_FALSE(d.KeyWaiting());
  EXPECT_EQ(d.MsUntilTimeout(1100), 50);
  d.Tick(1150);
  EXPECT_EQ(Keys(d), "\x1b");
  EXPECT_EQ(d.MsUntilTimeout(1150), -1);

  // ESC [ typed slowly is the two keys; what is left of a sequence comes as its bytes.
  d.Feed("\x1b[", 2000);
  d.Tick(2200);
  EXPECT_EQ(Keys(d), "\x1b[");
  d.Feed("\x1b[", 3000);
  d.Feed("A", 3300);  // too late: a key of its own
  EXPECT_EQ(Keys(d), "\x1b[A");
}

TEST(RemoteKeyDecoder, DropKeysKeepsASequenceUnderWay) {
  RemoteKeyDecoder d;
  d.Feed("ab\x1b[", 0);
  d.DropKeys();
  d.Feed("B", 10);
  EXPECT_EQ(Keys(d), "<50>");
}

}  // namespace
}  // namespace vek
