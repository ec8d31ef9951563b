/*
 * Drives the high score screens as a remote user would: a test writes bulletin, score or BBS list
 * files into a temporary directory, scripts the keys, calls Run and then examines the result. The
 * text sent down the line shows whether and how often something appeared, the saved screens show
 * where it stood, and log_ holds the lines reported to the log. Keys have to be scripted before
 * Run, which comes back only after the menu is left or the bulletin's closing key is taken.
 */
#include "game/score_menu.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "league/league_files.h"
#include "support/door_fixture.h"
#include "support/temp_dir.h"
#include "text/format.h"

namespace vek {
namespace {

namespace fs = std::filesystem;

size_t Count(const std::string& haystack, std::string_view needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// A remote door session in a fresh temporary directory. Every time the door
// waits for a key the local screen is kept, so a test can look at a screen
// that a later key replaced.
class ScoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DoorDevices devices;
    devices.clock = &f_.clock;
    devices.screen = &f_.screen;
    devices.keyboard = &f_.keyboard;
    devices.line = &f_.line;
    devices.present = [this] {
      std::vector<std::string> rows;
      // Screen rows count from 1 but are stored from 0, so rows[0] in the tests is the top row.
      for (int r = 1; r <= ScreenBuffer::kRows; ++r) rows.push_back(f_.Row(r));
      screens_.push_back(std::move(rows));
    };
    // The fixture's door gives way to one that keeps every frame presented,
    // the sysop's keys going with it.
    f_.controls.reset();
    // The order matters: controls are built on a door, so the old ones go before their door does,
    // and the new ones and widgets_ follow the new door.
    f_.door = std::make_unique<Door>(f_.session, devices);
    f_.controls = std::make_unique<SysopControls>(*f_.door, nullptr);
    widgets_ = std::make_unique<Widgets>(*f_.door, "Test BBS", true);
    files_.ansi_bulletin = "HISCORE.ANS";
    files_.ascii_bulletin = "HISCORE.ASC";
    files_.interbbs_flag = "Y";
  }

  // Each key arrives ten seconds after the one before, so the menu's and
  // the more prompt's discarding of typed-ahead keys never eats one.
  void Script(std::string_view keys) {
    for (char key : keys) {
      // The time carries over between calls, so a second Script in the same test comes after the
      // first: three keys and then one arrive at 10, 20, 30 and 40 seconds.
      next_key_ms_ += 10000;
      f_.Keys(std::string(1, key), next_key_ms_);
    }
  }

  void Run() {
    ShowHighScores(*widgets_, files_, [this](std::string_view text) { log_.emplace_back(text); });
  }

  // The screen while the door waited for the key after a league screen.
  std::vector<std::string> ScreenAtPressAKey() const {
    // Returns the first such screen, which suits tests that open one league screen. An empty
    // result means the prompt never came up, so check for that before indexing.
    for (const auto& rows : screens_) {
      for (const auto& row : rows) {
        if (row.find("Press a key to continue...") != std::string::npos) return rows;
      }
    }
    return {};
  }

  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  static void WriteList(int bbs_count) {
    RecordFile file;
    // A new list already has its header record, so the first BBS appended becomes number 1,
    // matching the number in its name.
    ASSERT_EQ(CreateBbsList(file, kBbsListFileName), 0);
    for (int i = 1; i <= bbs_count; ++i) {
      BbsListEntry bbs{0, "BBS NUMBER " + std::to_string(i), "Sysop " + std::to_string(i),
                       "City " + std::to_string(i), "555-000" + std::to_string(i)};
      ASSERT_EQ(AppendBbs(file, bbs).DosError, 0);
    }
  }

  static LeagueEntry Entry(int16_t number, const std::string& name, const std::string& date,
                           int32_t score) {
    return LeagueEntry{number, name, date, 4, 9, score};
  }

  static LeagueScoreFile Scores(int used) {
    LeagueScoreFile scores;
    scores.Date = "07/23/95";
    scores.Time = "04:05";
    scores.AllTime = {"Top Gun", 9000000};
    scores.LastMonth = {"Runner Up", 12345};
    for (int i = 0; i < used; ++i) {
      // Scores fall by 1,000 per entry: with 11 used, PLAYER A has 11,000 and PLAYER K has 1,000.
      // The letter tells a test which page an entry belongs to.
      scores.Entries[i] = Entry(1, "PLAYER " + std::string(1, static_cast<char>('A' + i)),
                                "07/01/95", 1000 * (used - i));
    }
    return scores;
  }

  static void WriteScores(LeagueScoreFile scores, int32_t sum_offset = 0) {
    // The sum is taken here, over the final entries, so tests can edit them freely before the
    // call. A nonzero offset stores a sum that does not match.
    scores.IntegritySum = LeagueIntegritySum(scores.Entries) + sum_offset;
    ASSERT_EQ(WriteLeagueScoreFile(kLeagueScoreFileName, scores), 0);
  }

  const std::string& Sent() const { return f_.line.sent; }

  test::DoorFixture f_{true};
  std::unique_ptr<Widgets> widgets_;
  ScoreFiles files_;
  std::vector<std::string> log_;
  std::vector<std::vector<std::string>> screens_;
  int64_t next_key_ms_ = 0;
  test::InTempDir dir_{"vek_scores_"};
};

TEST_F(ScoresTest, WithoutLeagueShowsBulletinDirectlyAndLogs) {
  struct Case {
    bool ansi, ascii;
    const char* shown;
  };
  for (const Case& c : {Case{true, true, "ANSI BULLETIN"}, Case{false, true, "ASCII BULLETIN"}}) {
    SCOPED_TRACE(c.shown);
    // With both files present the ANSI bulletin wins. Removing it makes the second case fall back
    // to the ASCII one, and the count of one below shows that they are not both sent.
    fs::remove("HISCORE.ANS");
    if (c.ansi) WriteText("HISCORE.ANS", "ANSI BULLETIN\r\n");
    if (c.ascii) WriteText("HISCORE.ASC", "ASCII BULLETIN\r\n");
    files_.interbbs_flag = "N";
    f_.session.UserName = "JOHN DOE";
    f_.line.sent.clear();
    log_.clear();
    Script("x");
    Run();
    EXPECT_NE(Sent().find(c.shown), std::string::npos);
    EXPECT_EQ(Count(Sent(), "BULLETIN"), 1u);
    EXPECT_EQ(Sent().find("Score Menu"), std::string::npos);
    EXPECT_NE(Sent().find(PadCentre("Press a key to continue...", 79, ' ')), std::string::npos);
    EXPECT_EQ(log_, std::vector<std::string>{"User John Doe viewed high score menu"});
  }
}

TEST_F(ScoresTest, LeagueFlagInEitherCaseShowsScoreMenu) {
  WriteText("HISCORE.ASC", "ASCII BULLETIN\r\n");
  for (const char* flag : {"Y", "y"}) {
    SCOPED_TRACE(flag);
    files_.interbbs_flag = flag;
    f_.line.sent.clear();
    Script("q");
    Run();
    EXPECT_NE(Sent().find("[ Score Menu ]"), std::string::npos);
    EXPECT_EQ(Sent().find("ASCII BULLETIN"), std::string::npos);
  }
}

TEST_F(ScoresTest, ScoreMenuTakesLIOQInEitherCaseAndIgnoresOtherKeys) {
  WriteText("HISCORE.ASC", "ASCII BULLETIN\r\n");
  // x and 1 do nothing; l, I and o each show their screen and return to the
  // menu; neither league file exists here.
  Script("x1l.I.o.zq");
  Run();
  EXPECT_EQ(Count(Sent(), "[ Score Menu ]"), 4u);
  EXPECT_EQ(Count(Sent(), "ASCII BULLETIN"), 1u);
  EXPECT_EQ(Count(Sent(), "InterBBS Score File Not Found..."), 1u);
  EXPECT_EQ(Count(Sent(), "InterBBS Bulletin Board Listing File Not Found..."), 1u);
  EXPECT_EQ(Count(Sent(), "Press a key to continue..."), 3u);

  // The menu left on the screen after Q.
  EXPECT_EQ(f_.Text(26, 7, 28).substr(7, 14), "[ Score Menu ]");
  // The text starts at column 27, and four blanks and a bracket put the L at column 32, the cell
  // whose colour is checked below.
  EXPECT_EQ(f_.Text(27, 9, 20), "    [L]ocal Scores  ");
  EXPECT_EQ(f_.Text(27, 12, 20), "    [Q]uit Score Men");
  EXPECT_EQ(f_.Attr(32, 9), 0x0E);  // the choice letter in yellow
  EXPECT_EQ(f_.Attr(26, 7), 0x03);  // the cyan frame
  EXPECT_EQ(f_.Text(27, 15, 28), std::string(28, '\xDF'));
}

TEST_F(ScoresTest, ScoresWithoutListSaysListNotFound) {
  // The scores themselves are valid, yet none may appear while the list that describes their BBSs
  // is missing.
  WriteScores(Scores(1));
  Script("I.Q");
  Run();
  EXPECT_EQ(Count(Sent(), "InterBBS Bulletin Board Listing File Not Found..."), 1u);
  EXPECT_EQ(Sent().find("Player A"), std::string::npos);
}

TEST_F(ScoresTest, CorruptedScoreFileShowsNothingOfIt) {
  WriteList(1);
  // The sum is wrong by one in each direction, so a check for only too large or only too small a
  // value would fail here.
  for (int32_t offset : {1, -1}) {
    SCOPED_TRACE(offset);
    WriteScores(Scores(3), offset);
    f_.line.sent.clear();
    Script("I.Q");
    Run();
    EXPECT_EQ(Count(Sent(), "InterBBS Score file is Corrupted!"), 1u);
    for (const char* text : {"Last updated", "Top Gun", "Player A", "07/23/95", "BBS NUMBER"}) {
      EXPECT_EQ(Sent().find(text), std::string::npos) << text;
    }
  }
}

TEST_F(ScoresTest, ShortScoreFileCountsAsCorrupted) {
  WriteList(1);
  // The file exists but is too short, so it has to be reported as corrupted, not as missing.
  WriteText(kLeagueScoreFileName, std::string(100, '\0'));
  Script("I.Q");
  Run();
  EXPECT_EQ(Count(Sent(), "InterBBS Score file is Corrupted!"), 1u);
}

TEST_F(ScoresTest, LeagueScoresPageByFiveEntries) {
  struct Case {
    const char* keys;
    size_t prompts;
    bool all_shown;
  };
  // Continue twice; Non-stop once shows the rest; Stop ends the screen.
  for (const Case& c : {Case{"ICC.Q", 2, true}, Case{"IN.Q", 1, true}, Case{"IS.Q", 1, false}}) {
    SCOPED_TRACE(c.keys);
    WriteList(1);
    // Eleven entries make two full pages and one over, so prompts come after PLAYER E and PLAYER
    // J.
    WriteScores(Scores(11));
    f_.line.sent.clear();
    Script(c.keys);
    Run();
    EXPECT_EQ(Count(Sent(), "]ontinue, ["), c.prompts);
    EXPECT_NE(Sent().find("Player E"), std::string::npos);
    EXPECT_EQ(Sent().find("Player F") != std::string::npos, c.all_shown);
    EXPECT_EQ(Sent().find("Player K") != std::string::npos, c.all_shown);
    // Each prompt that is continued brings a new heading: C twice gives 1 + 2 = 3. Non-stop gives
    // 1 + 1 = 2, as the rest runs on without another, and Stop leaves 1.
    EXPECT_EQ(Count(Sent(), "Last updated on"), 1 + (c.all_shown ? c.prompts : 0));
    // The closing red rule only after the last entry.
    EXPECT_EQ(Sent().find(std::string(79, '\xDF')) != std::string::npos, c.all_shown);
  }
}

TEST_F(ScoresTest, LeagueScoresLayout) {
  WriteList(2);  // three records: the header and BBSs 1 and 2
  LeagueScoreFile scores = Scores(0);
  scores.Entries[0] = Entry(1, "JOHN SMITH", "07/22/95", 1234567);
  // Number 3 is the first one past the end, because the header takes one of the three records. The
  // entry still shows, with a not-found line in place of its BBS.
  scores.Entries[1] = Entry(3, "lost player", "07/03/95", 500);  // number = record count
  scores.Entries[2] = Entry(2, "ZZZ", "07/01/95", 400);           // the empty-slot marker
  scores.Entries[3] = Entry(2, "A NAME LONGER THAN TWENTY FIVE", "07/11/95", 7);
  WriteScores(scores);
  Script("I.Q");
  Run();
  const auto rows = ScreenAtPressAKey();
  ASSERT_EQ(rows.size(), static_cast<size_t>(ScreenBuffer::kRows));

  EXPECT_NE(rows[0].find("\xFE Vek Oil! InterBBS High Scores \xFE"), std::string::npos);
  EXPECT_EQ(rows[1].substr(23, 33), "Last updated on 07/23/95 AT 04:05");
  EXPECT_NE(rows[3].find("All Time InterBBS Hi Scorer: Top Gun with $9,000,000"),
            std::string::npos);
  EXPECT_NE(rows[5].find("Last Months InterBBS Hi Scorer: Runner Up with $12,345"),
            std::string::npos);
  EXPECT_EQ(rows[10], std::string(79, '\xCD') + " ");

  // Each entry takes two rows, the score and then the BBS. Only the day of the date is shown, with
  // its ordinal ending: 22nd, 3rd, and 11th rather than 11st.
  EXPECT_EQ(rows[11],
            "     1.    John Smith                    4       9       22nd        1,234,567  ");
  EXPECT_EQ(rows[12], PadRight("BBS NUMBER 1", 25, ' ') + "  " + PadRight("Sysop 1", 20, ' ') +
                          " " + PadRight("City 1", 15, ' ') + "  " +
                          PadRight("555-0001", 15, ' '));
  EXPECT_EQ(rows[13], "     2.    Lost Player                   4       9       3rd" + std::string(15, ' ') +
                          "500  ");
  EXPECT_EQ(rows[14], PadRight("*** BBS Not Found in Master File", 80, ' '));
  // Position 3 is the empty marker and is skipped; position 4 keeps its number.
  EXPECT_EQ(rows[15], "     4.    A Name Longer Than Twenty     4       9       11th                7  ");
  EXPECT_EQ(rows[16].substr(0, 12), "BBS NUMBER 2");
  EXPECT_EQ(rows[17], std::string(80, ' '));
  EXPECT_EQ(rows[18], std::string(79, '\xDF') + " ");
  EXPECT_EQ(Sent().find("ZZZ"), std::string::npos);
}

TEST_F(ScoresTest, PositionHundredTakesThreeColumns) {
  WriteList(1);
  LeagueScoreFile scores = Scores(0);
  // The 99 unused positions take no rows, so this entry stands on the first entry row. The third
  // digit pushes the name one column right, to index 12 instead of 11.
  scores.Entries[99] = Entry(1, "LAST ONE", "07/01/95", 1);
  WriteScores(scores);
  Script("I.Q");
  Run();
  const auto rows = ScreenAtPressAKey();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[11].substr(0, 20), "    100.    Last One");
}

TEST_F(ScoresTest, BbsListSkipsHeaderAndPagesByEighteen) {
  // Twenty BBSs make a page of 18 and a page of 2, hence one prompt and two headings.
  WriteList(20);
  Script("OC.Q");
  Run();
  EXPECT_EQ(Sent().find("HEADER RECORD"), std::string::npos);
  EXPECT_EQ(Count(Sent(), "]ontinue, ["), 1u);
  EXPECT_EQ(Count(Sent(), "BBS Name                   Sysop Name"), 2u);
  const size_t prompt = Sent().find("]ontinue, [");
  EXPECT_LT(Sent().find("BBS NUMBER 18"), prompt);
  EXPECT_GT(Sent().find("BBS NUMBER 19"), prompt);
  EXPECT_NE(Sent().find("BBS NUMBER 20"), std::string::npos);

  const auto rows = ScreenAtPressAKey();
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(rows[0].find("\xFE Vek Oil! InterBBS List \xFE"), std::string::npos);
  // The saved screen is the second page, so BBS 19 stands first below the heading.
  EXPECT_EQ(rows[4].substr(0, 30), PadRight("BBS NUMBER 19", 25, ' ') + "  Sys");
  EXPECT_EQ(rows[5].substr(0, 13), "BBS NUMBER 20");
  EXPECT_EQ(rows[7], std::string(79, '\xDF') + " ");
}

}  // namespace
}  // namespace vek
