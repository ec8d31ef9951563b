/*
 * Feeds byte streams to an AnsiInterpreter and checks what they leave on the ScreenBuffer it draws
 * on: cursor, attribute, cell contents and any half-finished sequence. A table of short streams
 * covers single sequences and their edge cases, each on a fresh screen. Separate tests cover the
 * rows below the window, an overlong sequence, and the colour sequences the Door sends. The last
 * test runs random streams through Write and through LocalAnsiPut and compares everything the two
 * screens hold.
 */
#include "door/ansi_interpreter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "door/terminal.h"

namespace vek {
namespace {

// Rows are initialised by position, so the order of the members is part of the table's format.
// Screen coordinates count from 1, which leaves 0 free in check_row to mean that no row is
// compared.
struct Case {
  const char* name;
  int start_col, start_row;  // cursor before the bytes (window rows 1-23)
  std::string bytes;
  int col, row;     // cursor after
  uint8_t attr;     // attribute after (starts at 7)
  int check_row;    // 0: no row check
  std::string text;  // that row's leading characters
};

// Attributes can be traced by hand: "1;;32" sets bright, the empty run resets to 0x07, and 32 then
// gives green, 0x02. From (10,10), 20A, 75C and 14B would reach row -10, column 85 and row 24, so
// they do nothing; D moves to column 9, and 9D would reach column 0. "\x1b" "Az" is split because
// a hex escape would also swallow the A. The NUL case gives its length, since a plain literal
// would end at the NUL.
const Case kCases[] = {
    {"goto row and column", 1, 1, "\x1b[10;20H", 20, 10, 0x07, 0, ""},
    {"goto row alone", 5, 5, "\x1b[10H", 1, 10, 0x07, 0, ""},
    {"goto with empty column stays", 5, 6, "\x1b[10;H", 5, 6, 0x07, 0, ""},
    {"bare H and F home", 5, 6, "\x1b[H\x1b[3;3H\x1b[F", 1, 1, 0x07, 0, ""},
    {"goto outside the window ignored", 5, 6, "\x1b[24;1H\x1b[1;81H\x1b[0;5H", 5, 6, 0x07, 0, ""},
    {"bright red keeps background", 1, 1, "\x1b[44m\x1b[1;31m", 1, 1, 0x1C, 0, ""},
    {"reset", 1, 1, "\x1b[5;1;33;41m\x1b[0m", 1, 1, 0x07, 0, ""},
    {"blink", 1, 1, "\x1b[5m", 1, 1, 0x87, 0, ""},
    {"empty run is a zero", 1, 1, "\x1b[1;;32m", 1, 1, 0x02, 0, ""},
    {"unknown colour number ignored", 1, 1, "\x1b[44;99;33m", 1, 1, 0x16, 0, ""},
    {"m right after bracket dropped", 1, 1, "\x1b[44m\x1b[mX", 2, 1, 0x17, 1, "X "},
    {"J other than 2 ignored", 1, 1, "abc\x1b[3J\x1b[J", 4, 1, 0x07, 1, "abc"},
    {"2J clears and homes", 1, 1, "abc\x1b[2J", 1, 1, 0x07, 1, "   "},
    {"form feed clears and homes", 3, 3, "abc\x0c", 1, 1, 0x07, 3, "      "},
    {"tab from column 3", 3, 1, "\t", 9, 1, 0x07, 0, ""},
    {"tab from column 8", 8, 1, "\t", 9, 1, 0x07, 0, ""},
    {"tab from column 9", 9, 1, "\t", 17, 1, 0x07, 0, ""},
    {"BS in column 1 does nothing", 1, 5, "\b\x7f", 1, 5, 0x07, 0, ""},
    {"BS erases left", 1, 1, "abcd\b", 4, 1, 0x07, 1, "abc "},
    {"DEL erases left", 1, 1, "abcd\x7f", 4, 1, 0x07, 1, "abc "},
    {"ESC letter shown as glyphs", 1, 1, "\x1b" "Az", 4, 1, 0x07, 1, "\x1b" "Az"},
    {"ESC ESC shows one, keeps one", 1, 5, "\x1b\x1b[A", 2, 4, 0x07, 5, "\x1b "},
    {"save and restore", 7, 8, "\x1b[s\x1b[1;1Hx\x1b[u", 7, 8, 0x07, 0, ""},
    {"clear to line end", 1, 1, "abcdef\x1b[1;3H\x1b[K", 3, 1, 0x07, 1, "ab    "},
    {"K with parameters ignored", 1, 1, "abc\x1b[1;1H\x1b[2K", 1, 1, 0x07, 1, "abc"},
    {"up by count", 10, 10, "\x1b[3A", 10, 7, 0x07, 0, ""},
    {"down by one", 10, 10, "\x1b[B", 10, 11, 0x07, 0, ""},
    {"right by count", 10, 10, "\x1b[5C", 15, 10, 0x07, 0, ""},
    {"left by one", 10, 10, "\x1b[D", 9, 10, 0x07, 0, ""},
    {"relative moves off the window ignored", 10, 10, "\x1b[20A\x1b[75C\x1b[14B\x1b[D\x1b[9D",
     9, 10, 0x07, 0, ""},
    {"semicolon first drops the sequence", 1, 1, "\x1b[;5Hx", 4, 1, 0x07, 1, "5Hx"},
    {"unknown final ignored", 1, 1, "\x1b[6n\x1b[!", 1, 1, 0x07, 1, "  "},
    {"NUL ignored", 1, 1, std::string("a\0b", 3), 3, 1, 0x07, 1, "ab "},
    {"CR LF", 1, 1, "ab\r\ncd", 3, 2, 0x07, 2, "cd"},
};

// GoogleTest finds this overload by argument type and uses it to print a failing parameter;
// without it the message would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AnsiCases : public ::testing::TestWithParam<Case> {};

TEST_P(AnsiCases, BytesGiveCursorAttributeAndCells) {
  const Case& c = GetParam();
  ScreenBuffer screen;
  screen.SetWindow(1, 23);
  screen.GotoXY(c.start_col, c.start_row);
  AnsiInterpreter ansi(screen);
  ansi.Write(c.bytes);
  EXPECT_EQ(screen.WhereX(), c.col);
  EXPECT_EQ(screen.WhereY(), c.row);
  EXPECT_EQ(screen.Attr(), c.attr);
  if (c.check_row != 0) {
    // Only as many characters as the expected text has are compared, so its trailing blanks
    // matter: "abc " after a backspace proves that the d is gone, while "abc" would not.
    EXPECT_EQ(screen.RowText(c.check_row).substr(0, c.text.size()), c.text);
  }
  // Each stream must end with its sequence finished or dropped. Leftover pending text would be
  // joined to the next bytes written.
  EXPECT_TRUE(ansi.Pending().empty());
}

INSTANTIATE_TEST_SUITE_P(Sequences, AnsiCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, and the names must be unique. Two case names that
                           // differ only in punctuation would therefore collide.
                           std::string n = info.param.name;
                           for (char& ch : n) {
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can hold.
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

TEST(AnsiInterpreter, ClearsOnlyTheWindowNotTheStatusRows) {
  ScreenBuffer screen;
  // At takes the column first, then the row. Row 24 lies just below the window of rows 1 to 23, so
  // this cell must survive both ways of clearing, 2J and form feed.
  screen.At(2, 24) = Cell{'S', 0x70};
  screen.SetWindow(1, 23);
  AnsiInterpreter ansi(screen);
  ansi.Write("hello\x1b[2J");
  EXPECT_EQ(screen.At(1, 1).ch, ' ');
  EXPECT_EQ(screen.At(2, 24), (Cell{'S', 0x70}));
  ansi.Write("\x0c");
  EXPECT_EQ(screen.At(2, 24), (Cell{'S', 0x70}));
}

TEST(AnsiInterpreter, WritesInTheCurrentAttributeAndSurvivesAnOverlongSequence) {
  ScreenBuffer screen;
  screen.SetWindow(1, 23);
  AnsiInterpreter ansi(screen);
  ansi.Write("\x1b[1;33;44mY");
  // 33 with bright gives 14 and 44 gives background 1, so the cell holds 16 + 14 = 0x1E.
  EXPECT_EQ(screen.At(1, 1), (Cell{'Y', 0x1E}));
  // 300 digits: the pending text stops growing, the sequence still ends.
  ansi.Write("\x1b[" + std::string(300, '1') + "Cz");
  EXPECT_TRUE(ansi.Pending().empty());
  // The Y left the cursor in column 2, and the huge count moves it nowhere, so z lands there.
  EXPECT_EQ(screen.At(2, 1).ch, 'z');
}

// Every colour the door can set arrives locally as the attribute it came from,
// whatever the attribute was before.
TEST(AnsiInterpreter, EveryColourSequenceRoundTrips) {
  // The three starting values are the default, all bits set and none set. A sequence that relied
  // on the attribute already there, say by leaving blink or bright alone, would fail from one of
  // them.
  for (uint8_t before : {uint8_t{0x07}, uint8_t{0xFF}, uint8_t{0x00}}) {
    for (int bg = 0; bg <= 7; ++bg) {
      for (int fg = 0; fg <= 15; ++fg) {
        ScreenBuffer screen;
        screen.SetAttr(before);
        AnsiInterpreter ansi(screen);
        // The largest value is 15 + 16 * 7 = 0x7F, so the blink bit is clear in all the attributes
        // tried.
        uint8_t attr = static_cast<uint8_t>(fg + 16 * bg);
        ansi.Write(Door::ColorSequence(attr));
        EXPECT_EQ(screen.Attr(), attr) << fg << "/" << bg << " from " << int(before);
      }
    }
  }
}

// Write takes runs of plain glyphs in one step; byte by byte through
// LocalAnsiPut must give the same screen for any stream, cut into any pieces.
TEST(AnsiInterpreter, WriteInPiecesEqualsOneByteAtATime) {
  using namespace std::string_literals;
  // ESC and the bracket appear three times each to make sequences more frequent. The s suffix
  // keeps the NUL that opens the second literal; as a plain C string that half would be empty.
  const std::string alphabet = "abcXYZ 0123456789;[[[HFABCDJKmsu\x01\x80\xB0\xDB\xFE\xFF"s +
                               "\0\x07\x08\x09\x0a\x0c\x0d\x1b\x1b\x1b\x7f"s;
  // The seed is fixed, so a failing round number names the same stream on every run.
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    std::string stream;
    for (int i = 0; i < 4000; ++i) stream.push_back(alphabet[rng() % alphabet.size()]);
    ScreenBuffer fast, slow;
    fast.SetWindow(1, 23);
    slow.SetWindow(1, 23);
    AnsiInterpreter by_pieces(fast), by_bytes(slow);
    for (size_t at = 0; at < stream.size();) {
      // Pieces are 0 to 199 bytes long, so empty writes and cuts inside a sequence both occur.
      // substr shortens the last piece to what is left.
      size_t piece = rng() % 200;
      by_pieces.Write(std::string_view(stream).substr(at, piece));
      at += piece;
    }
    for (unsigned char c : stream) by_bytes.LocalAnsiPut(c);
    // All rows are compared, including those below the window, which neither path may touch.
    for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
      ASSERT_EQ(fast.RowText(row), slow.RowText(row)) << "round " << round << " row " << row;
      for (int col = 1; col <= ScreenBuffer::kCols; ++col) {
        ASSERT_EQ(fast.At(col, row).attr, slow.At(col, row).attr) << col << "," << row;
      }
    }
    EXPECT_EQ(fast.WhereX(), slow.WhereX());
    EXPECT_EQ(fast.CursorRow(), slow.CursorRow());
    EXPECT_EQ(fast.Attr(), slow.Attr());
    EXPECT_EQ(fast.Beeps(), slow.Beeps());
    // A random stream may stop in the middle of a sequence, so the pending text is compared rather
    // than expected to be empty.
    EXPECT_EQ(by_pieces.Pending(), by_bytes.Pending());
  }
}

}  // namespace
}  // namespace vek
