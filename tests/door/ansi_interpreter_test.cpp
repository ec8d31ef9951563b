#include "door/ansi_interpreter.h"

#include <gtest/gtest.h>

#include "door/terminal.h"

namespace vek {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  int col, row;  // cursor afterwards, relative to the window
  uint8_t attr;  // attribute afterwards
};

class AnsiCases : public ::testing::TestWithParam<Case> {};

TEST_P(AnsiCases, CursorAndAttribute) {
  ScreenBuffer screen;
  screen.SetWindow(1, 23);
  screen.GotoXY(5, 5);
  AnsiInterpreter ansi(screen);
  ansi.Write(GetParam().bytes);
  EXPECT_EQ(screen.WhereX(), GetParam().col);
  EXPECT_EQ(screen.WhereY(), GetParam().row);
  EXPECT_EQ(screen.Attr(), GetParam().attr);
  EXPECT_TRUE(ansi.Pending().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnsiCases,
    ::testing::Values(Case{"RowAndColumn", "\x1b[10;20H", 20, 10, 0x07},
                      Case{"RowOnly", "\x1b[10H", 1, 10, 0x07},
                      Case{"SemicolonWithoutColumnStays", "\x1b[10;H", 5, 5, 0x07},
                      Case{"HomeWithoutParameters", "\x1b[H", 1, 1, 0x07},
                      Case{"MoveOutsideWindowIgnored", "\x1b[24;1H", 5, 5, 0x07},
                      Case{"RelativeMoves", "\x1b[3C\x1b[2B\x1b[A\x1b[D", 7, 6, 0x07},
                      Case{"BrightRed", "\x1b[1;31m", 5, 5, 0x0C},
                      Case{"ResetColour", "\x1b[1;33;44m\x1b[0m", 5, 5, 0x07},
                      Case{"BlinkBit", "\x1b[5m", 5, 5, 0x87},
                      Case{"EmptyRunIsZero", "\x1b[1;;32m", 5, 5, 0x02},
                      Case{"MRightAfterBracketDropped", "\x1b[m", 5, 5, 0x07},
                      Case{"SaveAndRestore", "\x1b[s\x1b[1;1H\x1b[u", 5, 5, 0x07},
                      Case{"TabToNextStop", "\t", 9, 5, 0x07},
                      Case{"EscapeOtherLetterShown", "\x1bQ", 7, 5, 0x07}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnsiInterpreter, TabStopsAndBackspace) {
  ScreenBuffer screen;
  screen.SetWindow(1, 23);
  AnsiInterpreter ansi(screen);
  for (auto [from, to] : {std::pair{3, 9}, {8, 9}, {9, 17}}) {
    screen.GotoXY(from, 1);
    ansi.LocalAnsiPut('\t');
    EXPECT_EQ(screen.WhereX(), to) << "tab from column " << from;
  }
  screen.GotoXY(1, 2);
  ansi.LocalAnsiPut(0x08);
  EXPECT_EQ(screen.WhereX(), 1);
  ansi.Write("ab\x08");
  EXPECT_EQ(screen.WhereX(), 2);
  EXPECT_EQ(screen.At(2, 2).ch, ' ');
}

TEST(AnsiInterpreter, ClearsOnlyForTwoAndKeepsStatusRows) {
  ScreenBuffer screen;
  screen.At(1, 24).ch = 'S';
  screen.SetWindow(1, 23);
  AnsiInterpreter ansi(screen);
  ansi.Write("hello\x1b[3J");
  EXPECT_EQ(screen.At(1, 1).ch, 'h');
  ansi.Write("\x1b[2J");
  EXPECT_EQ(screen.At(1, 1).ch, ' ');
  EXPECT_EQ(screen.At(1, 24).ch, 'S');
}

TEST(AnsiInterpreter, EveryDoorColourRoundTrips) {
  ScreenBuffer screen;
  AnsiInterpreter ansi(screen);
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      uint8_t attr = static_cast<uint8_t>(fg + 16 * bg);
      ansi.Write(Door::ColorSequence(attr));
      EXPECT_EQ(screen.Attr(), attr) << fg << " on " << bg;
    }
  }
}

}  // namespace
}  // namespace vek
