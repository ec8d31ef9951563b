#include "setup/setup_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace vek::test {
namespace {

namespace fs = std::filesystem;

// Screens that answer as scripted and note what was shown and what each
// form was given.
struct ScriptedScreens : SetupScreens {
  std::function<bool(GameSettings&)> game_form = [](GameSettings&) { return false; };
  std::function<bool(LeagueSettings&)> league_form = [](LeagueSettings&) { return false; };
  bool create_league = false;

  std::vector<std::string> shown;
  GameSettings game_given;
  LeagueSettings league_given;

  void ShowTitle() override { shown.push_back("title"); }
  bool EditGameForm(GameSettings& s) override {
    shown.push_back("game form");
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
  void ShowClosingText() override { shown.push_back("closing"); }
};

class Setup : public TempDirTest {
 protected:
  Setup() : TempDirTest("veksetupflow") {}
  std::string Dir() const { return dir_.string(); }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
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
  EXPECT_EQ(Get("VEKOIL.CFG"), GameConfigText(DefaultGameSettings(Dir())));
  EXPECT_EQ(screens.shown, (std::vector<std::string>{"title", "game form", "question", "closing"}));
  EXPECT_FALSE(fs::exists(Path("VOIBBS.CFG")));
  EXPECT_FALSE(AnyLeagueDirectory());
}

TEST_F(Setup, ExistingFilesFillTheFormsAndTheLeagueTakesTheGamesBbsName) {
  GameSettings old = DefaultGameSettings("/old");
  old.bbs_name = "The Oil Patch";
  Put("VEKOIL.CFG", GameConfigText(old));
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
  expected.bbs_name = "Renamed Patch";
  EXPECT_EQ(screens.league_given, expected);
  EXPECT_EQ(Get("VOIBBS.CFG"), LeagueConfigText(expected));
  for (const char* name : kLeagueDirectories) EXPECT_TRUE(fs::is_directory(Path(name))) << name;
  EXPECT_EQ(screens.shown, (std::vector<std::string>{"title", "game form", "question", "title",
                                                     "league form", "closing"}));
}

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
  for (const char* flag : {"N", "y", ""}) {
    SCOPED_TRACE(flag);
    ScriptedScreens screens;
    screens.game_form = [flag](GameSettings& s) {
      s.inter_bbs = flag;
      return true;
    };
    screens.create_league = true;
    RunSetup(screens, Dir());
    EXPECT_EQ(screens.shown, (std::vector<std::string>{"title", "game form", "closing"}));
  }
  EXPECT_FALSE(AnyLeagueDirectory());
}

TEST_F(Setup, ABadNumberInTheGameFileStopsBeforeAnyScreen) {
  GameSettings old = DefaultGameSettings("/old");
  std::string text = GameConfigText(old);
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
  EXPECT_TRUE(screens.shown.empty());
  EXPECT_EQ(Get("VEKOIL.CFG"), text);
}

}  // namespace
}  // namespace vek::test
