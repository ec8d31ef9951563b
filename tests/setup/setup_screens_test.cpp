#include "setup/setup_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

  // Only queues the keys; the focus moves when a form reads them.
  void Down(int times) {
    for (int i = 0; i < times; ++i) Ext(scan::kDown);
  }
};

// The defaults with the placeholders F10 refuses filled in.
GameSettings Filled(const std::string& dir) {
  GameSettings s = DefaultGameSettings(dir);
  s.bbs_name = "The Oil Patch";
  s.sysop_name = "Pat Sysop";
  return s;
}

LeagueSettings FilledLeague() {
  LeagueSettings s = DefaultLeagueSettings();
  s.own_address = "1:100/2";
  s.hub_address = "1:100/1";
  return s;
}

TEST_F(SetupScreensTest, GameFormLaysOutItsFifteenFields) {
  screens.ShowTitle();
  Ext(scan::kF10);
  GameSettings s = Filled("/srv/oil");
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
  // The first entry is the wait before Down is read, with field 1 being edited, and the second the
  // wait after it. The ASSERT keeps the indexing below within the vector.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(editing, resting));
  EXPECT_EQ(seen[1], std::make_pair(resting, editing));
}

TEST_F(SetupScreensTest, TypedValuesAreSavedAndEscKeepsTheOldOnes) {
  GameSettings s = Filled("/srv");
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
  GameSettings s = Filled("/srv");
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
  GameSettings s = Filled("/srv");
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
  LeagueSettings s = FilledLeague();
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
  // Enter alone takes the preset, while a typed y replaces it.
  keys.Type("y\r");
  EXPECT_TRUE(screens.AskCreateLeagueFiles());
}


// Values longer than their fields, as a hand-edited file may hold, come
// back whole from a round of every field of both forms.
TEST_F(SetupScreensTest, ValuesLongerThanTheirFieldsAreSavedWhole) {
  GameSettings game = Filled("/srv");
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

  LeagueSettings league = FilledLeague();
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
  LeagueSettings s = FilledLeague();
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

// A key typed first into a field holding a placeholder replaces it; Ctrl-Y
// empties a field; each field's help is on row 24 while it is edited, and the
// row is given back when the form ends.
TEST_F(SetupScreensTest, PlaceholdersGiveWayToTheFirstKeyAndCtrlYClears) {
  std::vector<std::string> help;
  ui::Console::IdleScope peek(console, [&] { help.push_back(screen.RowText(24)); });
  screens.ShowTitle();
  const std::string row24 = screen.RowText(24);
  GameSettings s = DefaultGameSettings("/srv");
  Down(2);
  keys.Type("Newcomer BBS");
  Down(1);
  keys.Type("Pat Sysop");
  Down(9);
  keys.Type("\x19" "Donated by Newcomer BBS");  // Ctrl-Y first: the field was empty anyway
  Down(1);
  keys.Type("\x19Rig");                       // "Computer" gone
  Ext(scan::kF10);
  ASSERT_TRUE(screens.EditGameForm(s));
  EXPECT_EQ(s.bbs_name, "Newcomer BBS");
  EXPECT_EQ(s.sysop_name, "Pat Sysop");
  EXPECT_EQ(s.computer_name, "Rig");
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.front().find(" The drop file your BBS writes: GAP (DOOR.SYS)"), 0u);
  EXPECT_NE(std::find_if(help.begin(), help.end(),
                         [](const std::string& row) {
                           return row.find("the line shown under the title") != std::string::npos;
                         }),
            help.end());
  EXPECT_EQ(screen.RowText(24), row24);
}

// F10 will not save a placeholder: the message row names the field, and
// the form goes on until the value is the sysop's own.
TEST_F(SetupScreensTest, SavingAPlaceholderIsRefusedNamingTheField) {
  struct Case {
    bool league;
    int field;  // from 0
    const char* message;
  };
  const Case cases[] = {
      {false, 2, " BBS Name still holds \"Your BBS name\": enter your own "},
      {false, 3, " Sysop Name still holds \"Your Name\": enter your own "},
      {true, 0, " Your Fido Address still holds \"0:0000/0000\": enter your own "},
      {true, 1, " Your Hubs Fido Address still holds \"0:0000/0000\": enter your own "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string refused;
    ui::Console::IdleScope peek(console, [&] {
      const std::string row = screen.RowText(25);
      if (refused.empty() && row.find("still holds") != std::string::npos) refused = row;
    });
    GameSettings game = Filled("/srv");
    LeagueSettings league = FilledLeague();
    const std::string placeholder = c.field < 2 ? "0:0000/0000"
                                    : c.field == 2 ? "Your BBS name" : "Your Name";
    if (c.league) {
      (c.field == 0 ? league.own_address : league.hub_address) = placeholder;
    } else {
      (c.field == 2 ? game.bbs_name : game.sysop_name) = placeholder;
    }
    Ext(scan::kF10);  // refused
    Down(c.field);
    keys.Type(c.league ? "1:100/9" : "Mine");
    Ext(scan::kF10);  // saved
    ASSERT_TRUE(c.league ? screens.EditLeagueForm(league) : screens.EditGameForm(game));
    const std::string message = c.message;
    EXPECT_EQ(refused.substr((80 - message.size()) / 2, message.size()), message);
    if (c.league) {
      EXPECT_EQ(c.field == 0 ? league.own_address : league.hub_address, "1:100/9");
    } else {
      EXPECT_EQ(c.field == 2 ? game.bbs_name : game.sysop_name, "Mine");
    }
  }
}

// The game names the computer by nine characters: the field takes no more.
TEST_F(SetupScreensTest, TheComputerNameTakesTheNineCharactersTheGameShows) {
  GameSettings s = Filled("/srv");
  Down(13);
  keys.Type("\x19" "Computer Ten");
  Ext(scan::kF10);
  ASSERT_TRUE(screens.EditGameForm(s));
  EXPECT_EQ(s.computer_name, "Computer ");
}

}  // namespace
}  // namespace vek::test
