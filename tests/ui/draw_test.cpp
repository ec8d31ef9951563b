/*
 * Checks the drawing layer by painting into a ScreenBuffer in memory and reading its cells back.
 * Columns and rows count from 1 and both corners of a Rect belong to it. Most tests first put a
 * known pattern on the screen, so that cells changed outside the drawn area show up as well as
 * wrong ones inside.
 */
#include "ui/draw.h"

#include <gtest/gtest.h>

#include "platform/screen/cp437.h"
#include "ui/console.h"
#include "ui/text_window.h"

namespace vek::ui {
namespace {

TEST(DrawBox, FramesClearsAndCentresTheTitle) {
  ScreenBuffer screen;
  Fill(screen, kFullScreen, 0xB0, Attr(color::kWhite, color::kBlue));
  // Columns 3 to 14 make the box 12 wide. The 6-character title leaves 3 on either side, one of
  // them the corner, so it starts in column 6.
  DrawBox(screen, Rect{3, 2, 14, 4}, Attr(color::kYellow, color::kRed), "[ Hi ]");
  const std::string expected =
      "░░░░░░░░░░░░░░░░\n"
      "░░╔══[ Hi ]══╗░░\n"
      "░░║          ║░░\n"
      "░░╚══════════╝░░\n"
      "░░░░░░░░░░░░░░░░";
  std::string shown;
  for (int row = 1; row <= 5; ++row) {
    if (row > 1) shown += '\n';
    // The cut to 16 columns comes before the conversion: a cell is one byte in CP437, but a frame
    // character takes three in UTF-8.
    shown += Cp437ToUtf8(screen.RowText(row).substr(0, 16));
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(screen.At(5, 3).attr, Attr(color::kYellow, color::kRed));
  EXPECT_EQ(screen.At(2, 3).attr, Attr(color::kWhite, color::kBlue));
}

TEST(DrawBox, IsClippedAtTheScreenEdges) {
  ScreenBuffer screen;
  DrawBox(screen, Rect{75, 23, 84, 27}, 0x1F);  // must not write outside the cells
  EXPECT_EQ(screen.At(75, 23).ch, 0xC9);
  // This cell lies inside the box, whose right and bottom edges would be at 84 and 27. It must be
  // blank: the frame is cut off, not pulled in to the screen's edge.
  EXPECT_EQ(screen.At(80, 25).ch, ' ');
}

TEST(SavedRegion, PutsBackCellsCursorAndAttribute) {
  ScreenBuffer screen;
  WriteAt(screen, 1, 1, 0x07, "keep me");
  screen.SetAttr(0x1E);
  screen.GotoXY(4, 7);
  const SavedRegion whole(screen);
  const SavedRegion part(screen, Rect{1, 1, 4, 1});
  DrawBox(screen, Rect{1, 1, 20, 10}, 0x4E, "[ ERROR! ]");
  // Attribute and cursor are moved away first; otherwise the checks after the restore would pass
  // without anything being put back.
  screen.SetAttr(0x07);
  screen.GotoXY(1, 1);
  part.Restore(screen);
  // Only columns 1 to 4 are back; column 5 still shows the top edge of the box.
  EXPECT_EQ(screen.RowText(1).substr(0, 5), "keep\xCD");
  whole.Restore(screen);
  EXPECT_EQ(screen.RowText(1).substr(0, 8), "keep me ");
  EXPECT_EQ(screen.At(10, 5).ch, ' ');
  EXPECT_EQ(screen.Attr(), 0x1E);
  EXPECT_EQ(screen.WhereX(), 4);
  EXPECT_EQ(screen.WhereY(), 7);
}

TEST(CentreAt, CentresBetweenTwoColumns) {
  ScreenBuffer screen;
  CentreAt(screen, 1, 10, 70, 0x07, "[ ERROR! ]");  // 61 columns, 10 characters
  // 61 - 10 = 51 spare columns, halved to 25, so the text starts at 10 + 25 = 35 and the odd
  // column stays on the right.
  EXPECT_EQ(CentreColumn(10, 70, 10), 35);
  EXPECT_EQ(screen.RowText(1).substr(34, 10), "[ ERROR! ]");
  EXPECT_EQ(CentreColumn(1, 5, 9), 1);  // too long: from the left edge
}

TEST(TextWindow, WrapsScrollsAndKeepsOutsideCellsAlone) {
  ScreenBuffer screen;
  Fill(screen, kFullScreen, '.', 0x07);
  TextWindow window(screen, Rect{3, 2, 7, 4}, Attr(color::kWhite, color::kGreen));
  window.Clear();
  // Wraps after five columns, drops the colour sequence, scrolls twice;
  // "é" arrives as UTF-8 and is shown as its CP437 glyph.
  window.Write("abcdefg\r\nxy\n1\x1b[1;31m2\n\xC3\xA9!\t");
  const std::string dots(73, '.');
  EXPECT_EQ(ScreenText(screen, 1, 5), std::string(80, '.') + "\n" +  //
                                          "..xy   " + dots + "\n" +  //
                                          "..12   " + dots + "\n" +  //
                                          "..é!   " + dots + "\n" +  //
                                          std::string(80, '.'));
  // The tab filled the row to its end.
  EXPECT_EQ(window.Col(), 6);
  EXPECT_EQ(screen.At(5, 4).attr, Attr(color::kWhite, color::kGreen));
  EXPECT_EQ(screen.At(8, 4).attr, 0x07);
}

}  // namespace
}  // namespace vek::ui
