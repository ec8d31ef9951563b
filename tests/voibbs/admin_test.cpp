/*
 * Runs the admin part's text builders on fixed input and compares the lines they return, then
 * draws its screens into memory and compares rows and colours. A listing is built from a list
 * whose first record is the header, split back into lines and checked page by page. The screen
 * tests share a fixture that sets the BBS name and creates a list file before the test body runs.
 * The entry form is caught while the console waits for the scripted keys.
 */
#include "voibbs/admin.h"

#include <gtest/gtest.h>

#include <sstream>

#include "league/league_files.h"
#include "ui/draw.h"
#include "voibbs_fixture.h"

namespace vek {
namespace {

// Record 0 is the header, so BBS i sits at index i and list[2] is BBS 2. The phone number grows
// with i: BBS 1 gets 555-011 and BBS 15 gets 555-0115.
std::vector<BbsListEntry> ListOf(int bbss) {
  std::vector<BbsListEntry> list = {BbsListHeader()};
  for (int i = 1; i <= bbss; ++i) {
    list.push_back(BbsListEntry{static_cast<int16_t>(i), "Board " + std::to_string(i), "Sysop",
                                "City " + std::to_string(i), "555-01" + std::to_string(i)});
  }
  return list;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    // Text after the last CR LF has already failed the test. Without the break, npos + 2 would
    // wrap round to 1 and the loop would start over near the front.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

TEST(BbsListing, FifteenBbssMakeThreePagesOfSevenSevenAndOne) {
  const std::vector<std::string> lines = Lines(BbsListing(ListOf(15), "07/03/96"));
  const std::string title =
      std::string(25, ' ') + "Vek Oil v1.0 InterBBS Listing" + std::string(26, ' ');
  const std::string date = "Date: 07/03/96" + std::string(54, ' ') + "Page: ";
  // Header (3) + 7 BBSs (49) = 52 lines, then the form feed line.
  ASSERT_EQ(lines.size(), 3u * (52 + 1) - 6 * 7);
  // Pages start 53 lines apart, at 0, 53 and 106. The third has one BBS, so it is 3 + 7 + 1 = 11
  // lines long and the whole listing 53 + 53 + 11 = 117.
  for (int page = 0; page < 3; ++page) {
    const size_t top = static_cast<size_t>(page) * 53;
    EXPECT_EQ(lines[top], title);
    EXPECT_EQ(lines[top + 1], date + std::to_string(page + 1));
    EXPECT_EQ(lines[top + 2], "");
    EXPECT_EQ(lines[top + 3], "BBS Number        : " + std::to_string(page * 7 + 1));
  }
  EXPECT_EQ(lines[52], "\f");
  EXPECT_EQ(lines[105], "\f");
  EXPECT_EQ(lines.back(), "\f");
  // A BBS takes seven lines: four of text, a blank, a rule and a blank. The sysop's name is in the
  // record but not in the listing.
  const std::vector<std::string> entry(lines.begin() + 3, lines.begin() + 10);
  EXPECT_EQ(entry,
            (std::vector<std::string>{"BBS Number        : 1", "BBS Name          : Board 1",
                                      "BBS City          : City 1", "BBS Phone Number  : 555-011",
                                      "", std::string(72, '='), ""}));
}

TEST(BbsListing, ShortNamesAreLeftOutAndAnEmptyListIsOnePage) {
  std::vector<BbsListEntry> list = ListOf(3);
  // Three characters are too few for a BBS to be listed. BBS 3 still prints its own number, so the
  // gap is not closed up.
  list[2].Name = "ABC";
  const std::string text = BbsListing(list, "07/03/96");
  EXPECT_EQ(text.find("ABC"), std::string::npos);
  EXPECT_EQ(text.find("BBS Number        : 2"), std::string::npos);
  EXPECT_NE(text.find("BBS Number        : 3"), std::string::npos);
  // The header record is not printed as a BBS, which leaves the three lines at the top of the page
  // and the form feed.
  const std::vector<std::string> empty = Lines(BbsListing(ListOf(0), "07/03/96"));
  EXPECT_EQ(empty.size(), 4u);
  EXPECT_EQ(empty.back(), "\f");
}

TEST(MenuTimeText, HourWithoutPaddingAndHalfOfTheDay) {
  const struct {
    int hour, minute;
    const char* text;
  } cases[] = {{0, 0, "12:00 a.m."},
               {9, 5, "9:05 a.m."},
               {12, 0, "12:00 p.m."},
               {13, 5, "1:05 p.m."},
               {23, 59, "11:59 p.m."}};
  // Hours 0 and 12 both print as 12, hour 13 as 1. Minutes keep two digits, and the 30 seconds are
  // dropped.
  for (const auto& c : cases) {
    EXPECT_EQ(MenuTimeText(DateTime{1996, 7, 3, c.hour, c.minute, 30, 0}), c.text);
  }
}

TEST(EmptyLeagueScoreFile, StampedNowWithEmptyScorersAndAValidSum) {
  const LeagueScoreFile file = EmptyLeagueScoreFile(DateTime{1996, 7, 3, 9, 5, 9, 0});
  EXPECT_EQ(file.Date, "07/03/96");
  EXPECT_EQ(file.Time, "09:05");
  EXPECT_EQ(file.AllTime, HighScorer{});
  EXPECT_EQ(file.LastMonth, HighScorer{});
  EXPECT_TRUE(IntegrityOk(file));
  for (const LeagueEntry& e : file.Entries) EXPECT_EQ(e, LeagueEntry{});
}

}  // namespace
}  // namespace vek

namespace vek {
namespace {

class AdminScreenTest : public test::UtilityTest {
 protected:
  void SetUp() override {
    UtilityTest::SetUp();
    LeagueConfig config;
    config.BbsName = "The Oil Well";
    utility.SetConfig(config);
    // The new file holds the header record alone. The entry form test counts on that when it
    // expects two records after one BBS is added.
    ASSERT_EQ(CreateBbsList(utility.BbsList(), Path("MASTIBBS.DAT")), 0);
  }
};

TEST_F(AdminScreenTest, MainScreenGolden) {
  DrawMainScreen(utility);
  // RowText gives CP437 bytes, where 0xB0 is the light shade. ScreenText gives UTF-8, so the
  // golden rows below can show the characters themselves.
  const std::string shade(80, '\xB0');
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.At(1, 1).attr, ui::Attr(color::kWhite, color::kCyan));
  EXPECT_EQ(screen.RowText(2), shade);
  EXPECT_EQ(screen.At(40, 2).attr, ui::Attr(color::kWhite, color::kBlue));
  EXPECT_EQ(ui::ScreenText(screen, 21, 25),
            "░░░░░░░░░░░░░░░░░░░░  InterBBS Setup for BBS: The Oil Well  ░░░░░░░░░░░░░░░░░░░░\n"
            "╔══════════════════════════════════════════════════════════════════════════════╗\n"
            "║                    Vek Oil v1.0 InterBBS Utility Program                     ║\n"
            "╚══════════════════════════════════════════════════════════════════════════════╝\n" +
                std::string(80, ' '));
  EXPECT_EQ(screen.At(40, 23).attr, ui::Attr(color::kWhite, color::kCyan));
  EXPECT_EQ(screen.At(1, 25).attr, ui::Attr(color::kYellow, color::kBlack));
}

TEST_F(AdminScreenTest, EntryFormGoldenAndEscWritesNothing) {
  // The header and Board 1 make two records, so the next BBS is number 2, as the form's title
  // says.
  ASSERT_EQ(AppendBbs(utility.BbsList(), BbsListEntry{0, "Board 1", "", "", ""}).DosError, 0);
  DrawMainScreen(utility);
  std::string form;
  // Each call overwrites the last picture, so what remains is the form as it stood at the final
  // wait for a key.
  ui::Console::IdleScope peek(console, [&] { form = ui::ScreenText(screen, 5, 12); });
  keys.Type("abc\x1b");  // the last look is before Esc is read
  AddBbs(utility);
  // 4 + 1 + 69 + 1 + 5 = 80 columns. A label takes 14 of the 69 inside, which leaves 55 for the
  // value, or 52 behind "Abc".
  const auto row = [](const std::string& inside) { return "░░░░║" + inside + "║░░░░░"; };
  EXPECT_EQ(form,
            "░░░░╔═════════════════════[ Enter New League BBS #2 ]═════════════════════╗░░░░░\n" +
                row(std::string(69, ' ')) + "\n" + row("   BBS Name : Abc" + std::string(52, ' ')) +
                "\n" + row("  BBS Sysop : " + std::string(55, ' ')) + "\n" +
                row("   BBS City : " + std::string(55, ' ')) + "\n" +
                row("  BBS Phone : " + std::string(55, ' ')) + "\n" + row(std::string(69, ' ')) +
                "\n" +
                "░░░░╚═══════════════ Press [ESC] to quit or [F10] to save ════════════════╝░░░░░");
  EXPECT_EQ(utility.BbsList().RecordCount(), 2);
}

}  // namespace
}  // namespace vek
