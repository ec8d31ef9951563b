/*
 * Checks the drawn playing field cell by cell: characters, colours and positions. The tests change
 * lots and wells directly on the state, then call the drawing method under test, since a state
 * change alone does not repaint anything. Expected colours depend on who owns a lot and whether
 * its sites are used up. The later tests cover what is drawn over the field for a while, such as
 * price tags, banners and the well cursor, and check that the cells beneath come back.
 */
#include "game/field_screen.h"

#include <gtest/gtest.h>

#include "support/game_fixture.h"

namespace vek {
namespace {

using test::GameFixture;

// Packs a text attribute: the foreground is in the low four bits and the background above them,
// which is why the tests use >> 4 to look at the background alone. Black on grey is 0 + 16 * 7 =
// 112.
constexpr uint8_t Colour(int fg, int bg) { return static_cast<uint8_t>(fg + 16 * bg); }
constexpr uint8_t kUndrilled = 248;

class FieldScreenTest : public ::testing::Test, public GameFixture {
 protected:
  FieldScreen& Screen() { return GetGame().screen; }
  const Cell& CellAt(int col, int row) const { return screen.At(col, row); }
};

TEST_F(FieldScreenTest, NewGameScreen) {
  Screen().DrawField();
  Screen().ShowStats();
  for (int site = 1; site <= kSiteCount; ++site) {
    const WellSite& s = state.Site(site);
    EXPECT_EQ(CellAt(s.Column, s.Row).ch, kUndrilled) << site;
    EXPECT_EQ(CellAt(s.Column, s.Row).attr, Colour(15, 2)) << site;
  }
  for (int lot = 1; lot <= kLotCount; ++lot) {
    const PropertyLot& l = state.Lot(lot);
    const std::string number = std::to_string(lot);
    // The width follows the number of digits, so lots 1 to 9 are checked in one cell and 10 to 16
    // in two.
    EXPECT_EQ(At(l.LabelColumn, l.LabelRow, static_cast<int>(number.size())), number) << lot;
    EXPECT_EQ(Attr(l.LabelColumn, l.LabelRow), Colour(14, 2)) << lot;
  }
  EXPECT_EQ(At(31, 1, 18), "[ Drilling Field ]");
  EXPECT_EQ(Attr(31, 1), Colour(14, 2));
  EXPECT_EQ(At(18, 17, 12), "[ Messages ]");
  EXPECT_EQ(At(56, 17, 16), "[ Player Stats ]");
  EXPECT_EQ(At(30, 18, 13), "[I]nformation");
  EXPECT_EQ(At(30, 21, 6), "[Q]uit");
  EXPECT_EQ(Attr(31, 19), Colour(14, 4));  // the key letter H
  EXPECT_EQ(At(58, 18, 4), "Anna");
  EXPECT_EQ(At(69, 18, 3), "Vek");
  EXPECT_EQ(At(50, 19, 8), "Gushers:");
  // Column 58 holds the caller's figures and 69 the computer's. The trailing blanks are part of
  // the check: a shorter number has to wipe the longer one it replaces.
  for (int col : {58, 69}) {
    EXPECT_EQ(At(col, 19, 10), "0         ");
    EXPECT_EQ(At(col, 20, 10), "0         ");
    EXPECT_EQ(At(col, 21, 10), "25,000    ");
    EXPECT_EQ(Attr(col, 21), Colour(0, 7));
  }
  EXPECT_EQ(At(2, 23, 10), "Game #: 2 ");
  EXPECT_EQ(Attr(10, 23), Colour(14, 0));
  EXPECT_EQ(At(65, 23, 15), "Play Day:  21st");
  EXPECT_EQ(Attr(21, 23), Colour(8, 0));
  // Panel colours and shadow edges.
  EXPECT_EQ(CellAt(1, 8).ch, 221);
  EXPECT_EQ(CellAt(80, 8).ch, 222);
  EXPECT_EQ(CellAt(80, 8).attr, Colour(8, 2));
  EXPECT_EQ(CellAt(10, 20).attr >> 4, 4);
  EXPECT_EQ(CellAt(60, 22).attr >> 4, 3);
  // Lot boundaries, the road and the lake.
  EXPECT_EQ(CellAt(20, 3).ch, 179);
  EXPECT_EQ(CellAt(20, 6).ch, 193);
  EXPECT_EQ(CellAt(14, 6).ch, 194);
  EXPECT_EQ(CellAt(29, 15).ch, 179);
  EXPECT_EQ(CellAt(66, 9).ch, 180);
  EXPECT_EQ(CellAt(67, 9).ch, 195);
  EXPECT_EQ(CellAt(30, 12).ch, 219);
  EXPECT_EQ(CellAt(30, 12).attr, Colour(1, 2));
}

TEST_F(FieldScreenTest, OwnedLotLabelsAndStats) {
  Screen().DrawField();
  BuyLot(state, kCaller, 3);
  Screen().ShowStats();
  EXPECT_EQ(At(58, 20, 10), "4         ");
  EXPECT_EQ(At(58, 21, 10), "21,000    ");
  // The label is two cells wide with the number to the right, so the owner's colour has to fill
  // the blank in column 39 as well.
  EXPECT_EQ(At(39, 4, 2), " 3");
  EXPECT_EQ(Attr(39, 4), Colour(0, 7));
  EXPECT_EQ(Attr(40, 4), Colour(0, 7));

  // Every colour of the table: caller or computer, sites left or not.
  BuyLot(state, kCaller, 2);
  // Both sites of lot 2 are now used up, which turns its label from black on grey to dark grey on
  // green.
  StartWell(state, kCaller, 5);
  StartWell(state, kCaller, 6);
  BuyLot(state, kComputer, 12);
  BuyLot(state, kComputer, 6);
  // Sites 20 to 22 are the whole of lot 6. A used-up lot has the same colour for either owner,
  // while lot 12, with sites left, stays black on green.
  for (int site = 20; site <= 22; ++site) StartWell(state, kComputer, site);
  Screen().ShowLotLabels();
  EXPECT_EQ(At(26, 4, 2), " 2");
  EXPECT_EQ(Attr(27, 4), Colour(8, 2));
  EXPECT_EQ(At(8, 14, 2), "12");
  EXPECT_EQ(Attr(8, 14), Colour(0, 2));
  EXPECT_EQ(Attr(9, 8), Colour(8, 2));  // lot 6, all drilled
  EXPECT_EQ(Attr(53, 4), Colour(14, 2)); // lot 4, nobody's
}

TEST_F(FieldScreenTest, SiteSymbols) {
  Screen().DrawField();
  BuyLot(state, kCaller, 1);
  BuyLot(state, kComputer, 2);
  StartWell(state, kCaller, 1);
  StrikeOil(state, kCaller, 1, 1);
  StartWell(state, kCaller, 2);
  // CapWell is given no site, so the capped symbol at site 2 has to come from its being drilled
  // without a strike.
  CapWell(state, kCaller);
  StartWell(state, kComputer, 5);
  StrikeOil(state, kComputer, 5, 2);
  StartWell(state, kComputer, 6);
  CapWell(state, kComputer);
  Screen().ShowSiteSymbols();
  struct Case {
    int site;
    uint8_t ch, attr;
  };
  // The character tells a gusher (146) from a dry well (254), and the foreground tells the owner:
  // 0 for the caller, 7 for the computer.
  for (const Case& c : {Case{1, 146, Colour(0, 2)}, Case{2, 254, Colour(0, 2)},
                        Case{5, 146, Colour(7, 2)}, Case{6, 254, Colour(7, 2)},
                        Case{3, kUndrilled, Colour(15, 2)}}) {
    const WellSite& s = state.Site(c.site);
    EXPECT_EQ(CellAt(s.Column, s.Row).ch, c.ch) << c.site;
    EXPECT_EQ(CellAt(s.Column, s.Row).attr, c.attr) << c.site;
  }
}

TEST_F(FieldScreenTest, PriceTagsShowAndHide) {
  Screen().DrawField();
  BuyLot(state, kCaller, 1);
  StartWell(state, kCaller, 2);  // (8, 5): under lot 1's tag place
  CapWell(state, kCaller);
  Screen().ShowSiteSymbols();
  Screen().ShowPriceTags();
  EXPECT_EQ(At(50, 15, 8), " $8,000 ");
  EXPECT_EQ(Attr(50, 15), Colour(0, 7));
  EXPECT_EQ(At(23, 5, 8), " $2,000 ");
  EXPECT_EQ(CellAt(8, 5).ch, 254);  // lot 1 is owned: no tag
  // Hiding must rebuild what the tags covered, not just blank it: site 63 lies in column 55,
  // inside lot 15's tag in columns 50 to 57.
  Screen().HidePriceTags();
  EXPECT_EQ(CellAt(55, 15).ch, kUndrilled);  // site 63, under the tag
  EXPECT_EQ(CellAt(55, 15).attr, Colour(15, 2));
  EXPECT_EQ(CellAt(8, 5).ch, 254);
  EXPECT_EQ(CellAt(8, 5).attr, Colour(0, 2));
  for (int col = 50; col <= 57; ++col) EXPECT_NE(Attr(col, 15) >> 4, 7) << col;
}

TEST_F(FieldScreenTest, BannersFillTheirRows) {
  Screen().DrawField();
  Screen().StrikeBanner();
  for (int row = 18; row <= 21; ++row) {
    EXPECT_EQ(Attr(3, row), Colour(15, 2));
    EXPECT_EQ(Attr(25, row), Colour(15, 2));
    // The strike banner covers columns 3 to 25, so column 26 must keep the red of the panel. The
    // dry banner below is 26 wide and ends in column 28.
    EXPECT_EQ(Attr(26, row) >> 4, 4) << row;  // 23 columns only
  }
  EXPECT_EQ(At(3, 21, 23), std::string(23, '\xCD'));
  Screen().DryBanner();
  for (int row = 18; row <= 21; ++row) {
    EXPECT_EQ(Attr(3, row), Colour(14, 4));
    EXPECT_EQ(Attr(28, row), Colour(14, 4));
  }
  EXPECT_EQ(At(3, 21, 26), std::string(26, '\xCD'));
  Screen().ClearMessages();
  // Clearing covers 27 columns, one more than the wider banner, so nothing of either is left.
  for (int row = 18; row <= 21; ++row) EXPECT_EQ(Message(row), std::string(27, ' '));
  EXPECT_EQ(Attr(3, 18), Colour(15, 4));
}

TEST_F(FieldScreenTest, PickerCyclesInsideTheLot) {
  Screen().DrawField();
  BuyLot(state, kCaller, 2);
  Keys("6");  // 5 -> 6
  Keys("6");  // 6 -> 5, around the end
  Keys("4");  // 5 -> 6, around the start
  Keys("x\r");
  // Lot 2 has just the sites 5 and 6, so a step past either end lands on the other. The x is
  // ignored, and Enter returns the site under the cursor.
  EXPECT_EQ(Screen().PickWell(5), 6);
  EXPECT_EQ(Message(18), std::string(27, ' '));
  EXPECT_EQ(CellAt(25, 4).attr, Colour(0, 7));  // the cursor stays on site 6
  EXPECT_EQ(CellAt(22, 3).attr, Colour(15, 2));

  // The cursor stops on drilled sites too, and Q quits.
  BuyLot(state, kCaller, 6);
  StartWell(state, kCaller, 20);
  StartWell(state, kCaller, 21);
  Forget();
  Keys("2");
  // The 2 steps forward from site 22, the last of lot 6, round to 20. Running out of keys there
  // leaves the picker open, so its key legend can still be read from the screen.
  EXPECT_THROW(Screen().PickWell(22), test::OutOfKeys);
  EXPECT_EQ(CellAt(6, 8).attr, Colour(0, 7));   // on drilled site 20
  EXPECT_EQ(CellAt(13, 9).attr, Colour(15, 2));  // site 22 back to white
  EXPECT_EQ(At(10, 18, 6), "[8]=Up");
  EXPECT_EQ(At(3, 19, 8), "[4]=Left");
  EXPECT_EQ(At(18, 19, 9), "[6]=Right");
  EXPECT_EQ(At(10, 20, 8), "[2]=Down");
  EXPECT_EQ(At(3, 21, 26), "Press Enter to Choose Well");
  Keys("8q");
  // The 8 steps back from 20 to 22, and q returns 0, which is no valid site. The cell left behind
  // must get its drilled colour back, not the white of an undrilled site.
  EXPECT_EQ(Screen().PickWell(20), 0);
  EXPECT_EQ(CellAt(6, 8).attr, Colour(0, 2));   // drilled site 20 back black on green
  EXPECT_EQ(CellAt(13, 9).attr, Colour(0, 7));  // the cursor left on site 22
}

}  // namespace
}  // namespace vek
