/*
 * Runs the setup program in a temporary directory with scripted screens in place of a console,
 * then checks what was shown and what lies on disk. RunSetup calls back into ScriptedScreens,
 * whose lambdas change a form's settings and decide by their result whether the form counts as
 * saved. The fixture puts files in place before a run and reads them afterwards. Runs within one
 * test share the directory, so a second run starts from what the first one left there.
 */
#include "setup/setup_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "league/league_files.h"
#include "platform/files/files.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace vek::test {
namespace {

namespace fs = std::filesystem;

// Screens that answer as scripted and note what was shown and what each
// form was given.
struct ScriptedScreens : SetupScreens {
  // False stands for a form left without saving, so a test that sets no lambda changes no
  // settings.
  std::function<bool(GameSettings&)> game_form = [](GameSettings&) { return false; };
  std::function<bool(LeagueSettings&)> league_form = [](LeagueSettings&) { return false; };
  bool create_league = false;

  std::vector<std::string> shown;
  GameSettings game_given;
  LeagueSettings league_given;

  void ShowTitle() override { shown.push_back("title"); }
  bool EditGameForm(GameSettings& s) override {
    shown.push_back("game form");
    // The copy is taken before the lambda runs, so it holds what RunSetup filled in and not what
    // the script then changed.
    game_given = s;
    return game_form(s);
  }
  bool EditLeagueForm(LeagueSettings& s) override {
    shown.push_back("league form");
    league_given = s;
    return league_form(s);
  }
  bool AskCreateLeagueFiles() override {
    shown.push_back("question");
    return create_league;
  }
  void ShowClosingText(const std::vector<std::string>& lines) override {
    shown.push_back("closing");
    notes = lines;
  }
  std::vector<std::string> notes;
};

class Setup : public TempDirTest {
 protected:
  Setup() : TempDirTest("veksetupflow") {}
  std::string Dir() const { return dir_.string(); }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // A failed read is reported under the file's name but does not end the test; the caller then
  // compares whatever `out` holds.
  std::string Get(const std::string& name) {
    std::string out;
    EXPECT_EQ(ReadWholeFile(Path(name), out), 0) << name;
    return out;
  }
  bool AnyLeagueDirectory() {
    for (const char* name : kLeagueDirectories) {
      if (fs::exists(Path(name))) return true;
    }
    return false;
  }
};

TEST_F(Setup, SavingAtOnceWritesTheDefaultsAndNoAnswerMeansNoLeague) {
  ScriptedScreens screens;
  screens.game_form = [](GameSettings&) { return true; };
  RunSetup(screens, Dir());
  EXPECT_EQ(screens.game_given, DefaultGameSettings(Dir()));
  // The expected text comes from the same formatter the other tests use to prepare files, so this
  // checks which settings were written, not the layout of the file.
  EXPECT_EQ(Get("VEKOIL.CFG"), GameConfigText(DefaultGameSettings(Dir())));
  EXPECT_EQ(screens.shown, (std::vector<std::string>{"title", "game form", "question", "closing"}));
  EXPECT_FALSE(fs::exists(Path("VOIBBS.CFG")));
  EXPECT_FALSE(AnyLeagueDirectory());
}

TEST_F(Setup, ExistingFilesFillTheFormsAndTheLeagueTakesTheGamesBbsName) {
  GameSettings old = DefaultGameSettings("/old");
  old.bbs_name = "The Oil Patch";
  Put("VEKOIL.CFG", GameConfigText(old));
  // In order: own address, hub address, netmail directory, incoming directory, BBS name, crash
  // flag. The BBS name differs from the game's on purpose, to show which of the two wins.
  LeagueSettings old_league{"1:2/3", "1:2/1", "/spool/net", "/spool/in", "Another Name", "H"};
  Put("VOIBBS.CFG", LeagueConfigText(old_league));

  ScriptedScreens screens;
  screens.game_form = [](GameSettings& s) {
    s.bbs_name = "Renamed Patch";
    return true;
  };
  screens.create_league = true;
  screens.league_form = [](LeagueSettings&) { return true; };
  RunSetup(screens, Dir());

  EXPECT_EQ(screens.game_given, old);
  LeagueSettings expected = old_league;
  // Only the name is replaced, and by the one just typed in the game form, not the one read from
  // VEKOIL.CFG; the other five values come from the old league file.
  expected.bbs_name = "Renamed Patch";
  EXPECT_EQ(screens.league_given, expected);
  EXPECT_EQ(Get("VOIBBS.CFG"), LeagueConfigText(expected));
  for (const char* name : kLeagueDirectories) EXPECT_TRUE(fs::is_directory(Path(name))) << name;
  EXPECT_EQ(screens.shown, (std::vector<std::string>{"title", "game form", "question", "title",
                                                     "league form", "closing"}));
}

// Both forms keep their default answer of false, yet the question is answered yes. The directories
// therefore depend on that answer alone, while the two config files depend on their forms being
// saved.
TEST_F(Setup, LeavingAFormWritesNothingButTheDirectoriesStillCome) {
  Put("VEKOIL.CFG", GameConfigText(DefaultGameSettings("/old")));
  std::string before = Get("VEKOIL.CFG");
  ScriptedScreens screens;
  screens.create_league = true;
  RunSetup(screens, Dir());
  EXPECT_EQ(Get("VEKOIL.CFG"), before);
  EXPECT_FALSE(fs::exists(Path("VOIBBS.CFG")));
  EXPECT_EQ(screens.league_given, (LeagueSettings{"0:0000/0000", "0:0000/0000", "C:\\FD\\NETMAIL",
                                                  "C:\\FD\\FILES", "Your BBS name", "C"}));
  for (const char* name : kLeagueDirectories) EXPECT_TRUE(fs::is_directory(Path(name))) << name;
}

TEST_F(Setup, NoQuestionUnlessTheBbsPlaysInALeague) {
  // A lower-case y and an empty flag count as no, just like N.
  for (const char* flag : {"N", "y", ""}) {
    SCOPED_TRACE(flag);
    ScriptedScreens screens;
    screens.game_form = [flag](GameSettings& s) {
      s.inter_bbs = flag;
      return true;
    };
    // A yes is ready, so a league directory could appear if the question were asked after all.
    screens.create_league = true;
    RunSetup(screens, Dir());
    EXPECT_EQ(screens.shown, (std::vector<std::string>{"title", "game form", "closing"}));
  }
  EXPECT_FALSE(AnyLeagueDirectory());
}

TEST_F(Setup, ABadNumberInTheGameFileStopsBeforeAnyScreen) {
  GameSettings old = DefaultGameSettings("/old");
  std::string text = GameConfigText(old);
  // The pattern is five characters long, two line ends around the 4, which keeps the match to a
  // line holding nothing else. The bad line is the ninth, and the error text below ends in 0009.
  text.replace(text.find("\r\n4\r\n"), 5, "\r\nfour\r\n");  // line 9
  Put("VEKOIL.CFG", text);
  ScriptedScreens screens;
  screens.game_form = [](GameSettings&) { return true; };
  try {
    RunSetup(screens, Dir());
    ADD_FAILURE() << "no run-time error";
  } catch (const RunTimeErrorAt& e) {
    EXPECT_EQ(RuntimeErrorLine(e), "Runtime error 106 at 0001:0009");
  }
  // Not even the title was shown, and the file with the bad number is left byte for byte as it
  // was.
  EXPECT_TRUE(screens.shown.empty());
  EXPECT_EQ(Get("VEKOIL.CFG"), text);
}


// The league step leaves a BBS ready for its first night: an empty league
// score file, as RESET writes it, and the door's help file from the first
// place that has one.
TEST_F(Setup, LeagueFilesComeWithAnEmptyScoreFileAndTheHelpFile) {
  const DateTime now{2027, 3, 14, 21, 5, 0, 0};
  FakeClock clock(now);
  // A directory bearing a help file's name: it exists but cannot be copied, so the search has to
  // pass over it as it does over the missing path and go on to first.hlp.
  fs::create_directories(Path("share/dir.hlp"));
  Put("share/first.hlp", "first help\r\n");
  Put("share/second.hlp", "second help\r\n");
  const std::vector<std::string> sources = {Path("share/missing.hlp"), Path("share/dir.hlp"),
                                            Path("share/first.hlp"), Path("share/second.hlp")};
  ScriptedScreens screens;
  screens.create_league = true;  // both forms left with Esc: the files still come
  RunSetup(screens, Dir(), sources, clock);

  LeagueScoreFile league;
  // Stops the test on a failed read, since the comparisons below need a filled `league`.
  ASSERT_EQ(ReadLeagueScoreFile(Path("VOIBBS.DAT"), kLeagueSharedMode, league), 0);
  EXPECT_EQ(league, EmptyLeagueScoreFile(now));
  EXPECT_EQ(league.Date, "03/14/27");
  EXPECT_EQ(Get("VEKOIL.HLP"), "first help\r\n");
  EXPECT_TRUE(screens.notes.empty());

  // A second run keeps both, also a help file in another letter case.
  fs::remove(Path("VEKOIL.HLP"));
  Put("vekoil.hlp", "the sysop's own\r\n");
  // These bytes are no score file, so a run that wrote the file afresh could not go unnoticed.
  Put("VOIBBS.DAT", "standings");
  clock.Set(DateTime{2027, 4, 1, 9, 0, 0, 0});
  RunSetup(screens, Dir(), sources, clock);
  EXPECT_EQ(Get("VOIBBS.DAT"), "standings");
  EXPECT_EQ(Get("vekoil.hlp"), "the sysop's own\r\n");
  // On a file system that tells letter case apart, a second help file would show up here beside
  // the sysop's own.
  EXPECT_FALSE(fs::exists(Path("VEKOIL.HLP")));
}

TEST_F(Setup, HelpFileOnlyOnceAFileIsWrittenAndANoteWhenNoneIsFound) {
  ScriptedScreens screens;  // the game form left with Esc, no league
  RunSetup(screens, Dir(), {Path("missing.hlp")});
  // Nothing was saved and no league was made, so the help file is not looked for and its absence
  // brings no note.
  EXPECT_TRUE(screens.notes.empty());
  EXPECT_FALSE(fs::exists(Path("VOIBBS.DAT")));

  screens.game_form = [](GameSettings&) { return true; };  // saved; N to the league
  RunSetup(screens, Dir(), {Path("missing.hlp")});
  EXPECT_FALSE(fs::exists(Path("VEKOIL.HLP")));
  EXPECT_FALSE(fs::exists(Path("VOIBBS.DAT")));
  // Guards the access to notes[0] below.
  ASSERT_FALSE(screens.notes.empty());
  EXPECT_NE(screens.notes[0].find("VEKOIL.HLP was not found"), std::string::npos);
}

// The order matters because the first usable file wins. The paths keep their ".." unresolved, and
// an empty program directory gives no sources at all.
TEST(HelpFileSourcesTest, InstalledShareThenBesideTheProgramThenTheCheckoutsData) {
  EXPECT_EQ(HelpFileSources("/usr/local/bin"),
            (std::vector<std::string>{"/usr/local/bin/../share/vekoil/VEKOIL.HLP",
                                      "/usr/local/bin/VEKOIL.HLP",
                                      "/usr/local/bin/../data/VEKOIL.HLP"}));
  EXPECT_TRUE(HelpFileSources("").empty());
}

}  // namespace
}  // namespace vek::test
