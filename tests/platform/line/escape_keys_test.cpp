// The sysop's keyboard and the caller's line read keys with one decoder: the
// same bytes give the same keys at both ends, apart from what their rules
// set apart (Alt, UTF-8, how NUL is handed on).
#include "platform/line/escape_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/line/keyboard.h"
#include "platform/line/remote_keys.h"

namespace vek {
namespace {

// Keys as text: a character as itself, an extended key as <scan in hex>.
std::string Ext(uint8_t scan_code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "<%02X>", scan_code);
  return buf;
}

std::string Keys(KeyDecoder& d) {
  std::string out;
  while (d.KeyWaiting()) {
    uint8_t b = d.ReadKey();
    if (b == 0) {
      out += Ext(d.ReadKey());
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

std::string Keys(RemoteKeyDecoder& d) {
  std::string out;
  while (d.KeyWaiting()) {
    RemoteKey k = d.ReadKey();
    if (k.Extended()) {
      out += Ext(k.scan);
    } else {
      out.push_back(static_cast<char>(k.ch));
    }
  }
  return out;
}

// The input in one read, then again a byte at a time, each byte within the
// shorter timeout (the keyboard's) of the one before; then long after.
template <typename Decoder>
void ExpectKeys(const std::string& input, const std::string& keys, const char* end) {
  Decoder whole;
  whole.Feed(input, 0);
  whole.Tick(1);
  std::string got = Keys(whole);
  whole.Tick(1000);
  got += Keys(whole);
  EXPECT_EQ(got, keys) << end << ", one read: " << input;

  Decoder pieces;
  int64_t t = 0;
  got.clear();
  for (char b : input) {
    pieces.Feed(std::string_view(&b, 1), t);
    pieces.Tick(t += 40);
    got += Keys(pieces);
  }
  pieces.Tick(t + 1000);
  got += Keys(pieces);
  EXPECT_EQ(got, keys) << end << ", byte by byte: " << input;
  EXPECT_EQ(pieces.MsUntilTimeout(t + 1000), -1) << end << ": " << input;
}

struct KeyCase {
  std::string input;
  std::string keys;
};

const std::string kF1 = Ext(scan::kF1), kF2 = Ext(scan::kF2), kF3 = Ext(scan::kF3),
                  kF4 = Ext(scan::kF4), kF5 = Ext(scan::kF5), kHome = Ext(scan::kHome),
                  kEnd = Ext(scan::kEnd), kUp = Ext(scan::kUp), kDown = Ext(scan::kDown),
                  kLeft = Ext(scan::kLeft), kRight = Ext(scan::kRight);

TEST(EscapeKeys, BothEndsReadEveryFormAlike) {
  const KeyCase cases[] = {
      {"aZ\r\t\x08", "aZ\r\t\x08"},
      {"ab\x7f" "c", "ab\x08" "c"},  // DEL from the Backspace key
      // Cursor keys: ANSI (ESC [) and VT100 application mode (ESC O).
      {"\x1b[A\x1b[B\x1b[C\x1b[D", kUp + kDown + kRight + kLeft},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", kUp + kDown + kRight + kLeft},
      // Home and End: xterm, VT220, SS3 and rxvt's.
      {"\x1b[H\x1b[1~\x1bOH\x1b[7~", kHome + kHome + kHome + kHome},
      {"\x1b[F\x1b[4~\x1bOF\x1b[8~", kEnd + kEnd + kEnd + kEnd},
      {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~\x1b[Z",
       Ext(scan::kPgUp) + Ext(scan::kPgDn) + Ext(scan::kIns) + Ext(scan::kDel) +
           Ext(scan::kShiftTab)},
      // F1 to F4: VT100 and xterm, rxvt and VT220, the Linux console.
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", kF1 + kF2 + kF3 + kF4},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", kF1 + kF2 + kF3 + kF4},
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", kF1 + kF2 + kF3 + kF4 + kF5},
      {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       kF5 + Ext(scan::kF6) + Ext(scan::kF7) + Ext(scan::kF8) + Ext(scan::kF9) +
           Ext(scan::kF10) + Ext(scan::kF11) + Ext(scan::kF12)},
      {"B\x1b[Bq", "B" + kDown + "q"},  // the letters of a sequence are never keys
      // rxvt's shifted keys end in '$' and are dropped whole, the next key kept.
      {"\x1b[2$a", "a"},
      {"\x1b[3$\x1b[5$\x1b[6$\x1b[7$\x1b[8$", ""},
      {"\x1b[5$", ""},
      // rxvt's Shift and Ctrl with arrows, Ctrl with function keys, F13 on.
      {"\x1b[a\x1b[b\x1b[c\x1b[dx", "x"},
      {"\x1bOa\x1bOb\x1bOc\x1bOdx", "x"},
      {"\x1b[11^\x1b[2^\x1b[25~\x1b[34~x", "x"},
      // xterm's modified keys, and a late answer to a cursor probe.
      {"\x1b[1;5Ax\x1b[3;2~\x1bO2Py", "xy"},
      {"\x1b[12;5Rd", "d"},
      {"\x1b\x1b[A", "\x1b" + kUp},  // the second ESC settles the first
      {"\x1b\r", "\x1b\r"},
      {"\x1b[\x01", "\x01"},  // a broken sequence: the odd byte stands
      // Too long: what overflows the sequence's 32 bytes stands on its own.
      {"\x1b[" + std::string(40, '1') + "z", std::string(11, '1') + "z"},
  };
  for (const KeyCase& c : cases) {
    ExpectKeys<KeyDecoder>(c.input, c.keys, "keyboard");
    ExpectKeys<RemoteKeyDecoder>(c.input, c.keys, "line");
  }
}

TEST(EscapeKeys, WhereTheRulesOfTheEndsDiffer) {
  struct Case {
    std::string input;
    std::string keyboard;
    std::string line;
  } cases[] = {
      // ESC and a key of the main block: Alt with it at the sysop's terminal.
      {"\x1b" "d\x1b" "D\x1bx\x1b" "1", Ext(0x20) + Ext(0x20) + Ext(0x2D) + Ext(0x78),
       "\x1b" "d\x1b" "D\x1bx\x1b" "1"},
      {"\x1bO\r", Ext(0x18) + "\r", "\r"},  // Alt+O then Enter; a broken SS3 on the line
      // UTF-8 from the sysop's terminal; the caller's line turns it into CP437 itself.
      {"\xC3\xA9\xE2\x96\xA0\xE2\x82\xAC", "\x82\xFE?", "\xC3\xA9\xE2\x96\xA0\xE2\x82\xAC"},
      {std::string(1, '\0'), Ext(scan::kCtrl2), std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    ExpectKeys<KeyDecoder>(c.input, c.keyboard, "keyboard");
    ExpectKeys<RemoteKeyDecoder>(c.input, c.line, "line");
  }
}

TEST(EscapeKeys, ALateByteStartsAKeyOfItsOwnAtBothEnds) {
  // Nothing looked at the decoder while its timeout ran out: the ESC waiting
  // is the ESC key, whatever arrives after.
  KeyDecoder keyboard;
  keyboard.Feed("\x1b", 0);
  keyboard.Feed("[A", KeyDecoder::kDefaultEscTimeoutMs);
  EXPECT_EQ(Keys(keyboard), "\x1b[A");
  RemoteKeyDecoder line;
  line.Feed("\x1b", 0);
  line.Feed("[A", RemoteKeyDecoder::kDefaultEscTimeoutMs);
  EXPECT_EQ(Keys(line), "\x1b[A");
}

}  // namespace
}  // namespace vek
