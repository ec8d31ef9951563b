#include "setup/setup_screens.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/line/keyboard.h"
#include "ui/ui_fixture.h"

namespace vek::test {
namespace {

using ui::Attr;

class SetupScreensTest : public ui::test::UiTest {
 protected:
  ConsoleSetupScreens screens{console};

  void Down(int times) {
    for (int i = 0; i < times; ++i) Ext(scan::kDown);
  }
};

TEST_F(SetupScreensTest, GameFormLaysOutItsFifteenFields) {
  screens.ShowTitle();
  Ext(scan::kF10);
  GameSettings s = DefaultGameSettings("/srv/oil");
  ASSERT_TRUE(screens.EditGameForm(s));
  EXPECT_EQ(At(1, 1, 1), "\xC9");
  EXPECT_EQ(At(35, 2, 12), "Vek Oil v1.0");
  EXPECT_EQ(At(34, 3, 13), "Setup Program");
  EXPECT_EQ(At(1, 5, 3), "\xB0\xB0\xB0");
  EXPECT_EQ(screen.At(1, 25).attr, Attr(color::kWhite, color::kBlue));
  EXPECT_EQ(At(27, 7, 28), "[ Enter Config File Values ]");
  EXPECT_EQ(screen.At(27, 7).attr, Attr(color::kYellow, color::kCyan));
  EXPECT_EQ(At(22, 23, 38), " Press [ESC] to quit or [F10] to save ");
  EXPECT_EQ(At(8, 8, 28), "BBS Type         : GAP      ");
  EXPECT_EQ(screen.At(8, 8).attr, Attr(color::kWhite, color::kCyan));
  EXPECT_EQ(At(8, 22, 20), "Inter BBS Play?  : Y");
  EXPECT_EQ(At(27, 15, 22), "/srv/oil/COMMENTS.DRS ");
  // Every field in the resting colours, 51 wide for the donated-by line.
  EXPECT_EQ(screen.At(27, 20).attr, Attr(color::kLightCyan, color::kBlue));
  EXPECT_EQ(screen.At(77, 20).attr, Attr(color::kLightCyan, color::kBlue));
  EXPECT_EQ(screen.At(78, 20).attr, Attr(color::kWhite, color::kCyan));
}

TEST_F(SetupScreensTest, TheFieldBeingEditedIsWhiteOnRed) {
  std::vector<std::pair<uint8_t, uint8_t>> seen;  // fields 1 and 2 at each key wait
  ui::Console::IdleScope peek(console, [&] {
    seen.emplace_back(screen.At(27, 8).attr, screen.At(27, 9).attr);
  });
  Down(1);
  keys.Type("\x1b");
  GameSettings s = DefaultGameSettings("/srv");
  screens.EditGameForm(s);
  const uint8_t editing = Attr(color::kWhite, color::kRed);
  const uint8_t resting = Attr(color::kLightCyan, color::kBlue);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(editing, resting));
  EXPECT_EQ(seen[1], std::make_pair(resting, editing));
}

TEST_F(SetupScreensTest, TypedValuesAreSavedAndEscKeepsTheOldOnes) {
  GameSettings s = DefaultGameSettings("/srv");
  Down(4);
  Ext(scan::kEnd);
  keys.Type("\b2400");  // locked baud "0" becomes 2400
  Down(4);
  keys.Type("\b\b07");  // games per day
  Ext(scan::kF10);
  ASSERT_TRUE(screens.EditGameForm(s));
  EXPECT_EQ(s.locked_baud, 2400);
  EXPECT_EQ(s.games_per_day, 7);

  GameSettings before = s;
  Down(2);
  keys.Type(" and more");
  Down(1);
  keys.Type("x");
  keys.Type("\x1b");
  EXPECT_FALSE(screens.EditGameForm(s));
  EXPECT_EQ(s, before);
}

TEST_F(SetupScreensTest, LeavingTheAsciiBulletinNamesAnEmptyAnsiOne) {
  GameSettings s = DefaultGameSettings("/srv");
  s.ascii_bulletin = "c:\\bbs\\voscore.asc";
  s.ansi_bulletin = "";
  Down(5);
  Down(1);  // leaves field 6
  Ext(scan::kF10);
  ASSERT_TRUE(screens.EditGameForm(s));
  EXPECT_EQ(s.ascii_bulletin, "C:\\BBS\\VOSCORE.ASC");
  EXPECT_EQ(s.ansi_bulletin, "C:\\BBS\\VOSCORE.");
  EXPECT_EQ(At(27, 14, 16), "C:\\BBS\\VOSCORE. ");
}

TEST_F(SetupScreensTest, AValueOutsideItsListBringsThePickList) {
  std::string prompt;
  std::string list_top;
  ui::Console::IdleScope peek(console, [&] {
    if (prompt.empty() && screen.RowText(24).find("Choose P") != std::string::npos) {
      prompt = screen.RowText(24);
      list_top = screen.RowText(15);
    }
  });
  GameSettings s = DefaultGameSettings("/srv");
  const std::string row24 = screen.RowText(24);
  Down(11);
  keys.Type("x");
  Down(1);                   // the list comes up
  Ext(scan::kDown);          // its second entry
  keys.Type("\r");           // sets N
  Ext(scan::kUp);            // back to the log field
  keys.Type("q");
  Ext(scan::kF10);           // leaving it by saving brings the list again
  keys.Type("\x1b");         // and Esc keeps the bad value
  ASSERT_TRUE(screens.EditGameForm(s));
  EXPECT_EQ(s.log_option, "Q");
  EXPECT_EQ(prompt.find("Choose P for Play log, N for No Logs, C for Comments Log, A for ALL logs"),
            4u);
  EXPECT_NE(list_top.find("Choose a log option"), std::string::npos);
  EXPECT_EQ(list_top.find("\xC9"), 39u);  // the window at column 40
  EXPECT_EQ(screen.RowText(24), row24);   // the screen is back as it was
}

TEST_F(SetupScreensTest, CrashFlagListInTheLeagueForm) {
  LeagueSettings s = DefaultLeagueSettings();
  s.bbs_name = "The Oil Patch";
  Down(5);
  keys.Type("z");
  Ext(scan::kF10);
  Ext(scan::kDown);
  keys.Type("\r");
  ASSERT_TRUE(screens.EditLeagueForm(s));
  EXPECT_EQ(s.crash_flag, "H");
  EXPECT_EQ(At(8, 12, 37), "BBS Name               :The Oil Patch");
  EXPECT_EQ(At(22, 14, 38), " Press [ESC] to quit or [F10] to save ");
}

TEST_F(SetupScreensTest, LeagueQuestionIsPresetToNo) {
  keys.Type("\r");
  EXPECT_FALSE(screens.AskCreateLeagueFiles());
  keys.Type("y\r");
  EXPECT_TRUE(screens.AskCreateLeagueFiles());
}


// Values longer than their fields, as a hand-edited file may hold, come
// back whole from a round of every field of both forms.
TEST_F(SetupScreensTest, ValuesLongerThanTheirFieldsAreSavedWhole) {
  GameSettings game = DefaultGameSettings("/srv");
  game.bbs_name = std::string(60, 'n');
  game.drop_file_path = "/home/sysop/bbs/nodes/node1/drop/files/for/vek/oil/here";
  game.locked_baud = 1152000;
  game.ascii_bulletin = "/home/sysop/bbs/doors/vekoil/bulletins/VOSCORE.ASC.long";
  game.games_per_day = 123;
  game.donated_by = std::string(60, 'd');
  game.computer_name = "Computer Number Nine";
  const GameSettings game_before = game;
  Down(15);  // once round: every field left
  Ext(scan::kF10);
  ASSERT_TRUE(screens.EditGameForm(game));
  EXPECT_EQ(game, game_before);

  LeagueSettings league = DefaultLeagueSettings();
  league.own_address = "21:1/100.12345";
  league.bbs_name = std::string(35, 'b');
  league.netmail_dir = "/srv/bbs/host/fido/netmail/and/a/long/way/down";
  const LeagueSettings league_before = league;
  Down(6);
  Ext(scan::kF10);
  ASSERT_TRUE(screens.EditLeagueForm(league));
  EXPECT_EQ(league, league_before);
}

// The mailer directories take a path longer than their 29 columns.
TEST_F(SetupScreensTest, MailerDirectoriesTakeLongPaths) {
  LeagueSettings s = DefaultLeagueSettings();
  const std::string netmail = "/srv/bbs/host/fido/netmail";
  const std::string inbound = "/srv/bbs/host/fido/inbound/secure";
  Down(2);
  Ext(scan::kEnd);
  keys.Type(std::string(s.netmail_dir.size(), '\b') + netmail);
  Down(1);
  keys.Type(std::string(s.incoming_dir.size(), '\b') + inbound);
  Ext(scan::kF10);
  ASSERT_TRUE(screens.EditLeagueForm(s));
  EXPECT_EQ(s.netmail_dir, netmail);
  EXPECT_EQ(s.incoming_dir, inbound);
  EXPECT_EQ(At(32, 10, 29), netmail + "   ");
  EXPECT_EQ(At(32, 11, 29), inbound.substr(0, 29));  // at rest, from the start
}

}  // namespace
}  // namespace vek::test
