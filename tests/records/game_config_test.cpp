#include "records/game_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vek::test {
namespace {

// A scratch directory that exists and holds one file, for the bulletin and
// comments paths.
class ConfigDir : public ::testing::Test {
 protected:
  TempDir scratch_{"vekcfg"};

  // Fifteen good lines; `changes` replaces lines by number (1-based).
  std::vector<std::string> Lines(std::vector<std::pair<int, std::string>> changes = {}) {
    std::vector<std::string> lines = {"GAP",          "C:\\BBS\\",   "The Oil Patch",
                                      "Sysop Sam",    "0",           dir_ + "VEKOIL.ASC",
                                      dir_ + "VEKOIL.ANS", dir_ + "COMMENTS.TXT", "3",
                                      "5",            "10",          "A",
                                      "Donated by the Oil Patch",   "Computer",  "Y"};
    // The number matches the line's place in the file: {6, ""} empties lines[5]. It must lie
    // between 1 and 15, as nothing checks it here.
    for (auto& [number, text] : changes) lines[static_cast<size_t>(number - 1)] = text;
    return lines;
  }

  std::string dir_ = scratch_.Slash();
};

TEST_F(ConfigDir, GoodFileFillsEverySetting) {
  GameConfigResult r = ParseGameConfig(Lines(), "JOHN Q. PUBLIC");
  ASSERT_TRUE(r.Ok()) << r.error;
  const GameConfig& c = r.config;
  EXPECT_EQ(c.AsciiBulletinPath, dir_ + "VEKOIL.ASC");
  EXPECT_EQ(c.AnsiBulletinPath, dir_ + "VEKOIL.ANS");
  EXPECT_EQ(c.CommentsFilePath, dir_ + "COMMENTS.TXT");
  // The games per day stay text, which is why a word such as "many" is accepted further down.
  EXPECT_EQ(c.GamesPerDay, "3");
  EXPECT_EQ(c.TotalExtraDays, 5);
  EXPECT_EQ(c.ExtraStartDay, 10);
  EXPECT_TRUE(c.PlayLogEnabled);
  EXPECT_TRUE(c.CommentsEnabled);
  EXPECT_EQ(c.DonatedByLine, "Donated by the Oil Patch");
  EXPECT_EQ(c.ComputerName, "Computer");
  EXPECT_EQ(c.ComputerDisplayName, "Computer");
  EXPECT_EQ(c.PlayerDisplayName, "John");
  EXPECT_EQ(c.InterBbsFlag, "Y");
}

TEST_F(ConfigDir, AcceptedValues) {
  struct Case {
    const char* label;
    std::vector<std::pair<int, std::string>> changes;
    bool play_log;
    bool comments;
    const char* computer;
  };
  // Numbers may have spaces in front, but the next test shows that one behind is an error. For the
  // last row the nine characters are three spaces and ABCDEF, which gives "Abcdef".
  const Case cases[] = {
      // A bare file name lies in the current directory, which is not empty.
      {"bare bulletin name", {{6, "VEKOIL.ASC"}}, true, true, "Computer"},
      {"letters as games per day", {{9, "many"}}, true, true, "Computer"},
      {"spaces before a number", {{10, "   7"}, {11, " 2"}}, true, true, "Computer"},
      {"first word p of several", {{12, "p and the rest"}}, true, false, "Computer"},
      {"comments only", {{12, "c"}}, false, true, "Computer"},
      {"no logs", {{12, "N"}}, false, false, "Computer"},
      {"unknown word means no logs", {{12, "X"}}, false, false, "Computer"},
      // Nine characters are taken, then trimmed, then proper-cased.
      {"leading spaces in the name", {{14, "   ABCDEFGHIJKLMNO"}}, true, true, "Abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GameConfigResult r = ParseGameConfig(Lines(c.changes), "ann");
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_EQ(r.config.PlayLogEnabled, c.play_log);
    EXPECT_EQ(r.config.CommentsEnabled, c.comments);
    EXPECT_EQ(r.config.ComputerDisplayName, c.computer);
    EXPECT_EQ(r.config.PlayerDisplayName, "Ann");
  }
}

TEST_F(ConfigDir, EachCheckHasItsMessage) {
  struct Case {
    const char* label;
    std::vector<std::pair<int, std::string>> changes;
    const char* message;
  };
  // An empty log option is an error although an unknown word is not. The computer name of spaces
  // fails because its first nine characters are all blank, so "Nine" is never reached.
  const Case cases[] = {
      {"empty ASCII path", {{6, ""}}, "ASCII Bulletin Name"},
      {"ASCII path in a missing directory", {{6, "/no/such/dir/X.ASC"}}, "ASCII Bulletin Name"},
      {"ANSI path in a missing directory", {{7, "/no/such/dir/X.ANS"}}, "ANSI Bulletin Name"},
      {"comments in a missing directory", {{8, "/no/such/dir/C.TXT"}}, "Comments File"},
      {"no games per day", {{9, ""}}, "Number of Games Per Day"},
      {"total extra days 0", {{10, "0"}}, "Total Extra Days"},
      {"total extra days a letter", {{10, "x"}}, "Total Extra Days"},
      {"total extra days with a trailing space", {{10, "5 "}}, "Total Extra Days"},
      {"extra start day 0", {{11, "0"}}, "Extra Start Day"},
      {"extra start day with a trailing space", {{11, "10 "}}, "Extra Start Day"},
      {"no log option", {{12, ""}}, "Log File"},
      {"no donated-by line", {{13, ""}}, "Donated By"},
      {"computer name of spaces", {{14, "         Nine"}}, "Computer Name"},
      {"no InterBBS flag", {{15, ""}}, "InterBBS Flag"},
      // The first failed check wins.
      {"two bad lines", {{9, ""}, {13, ""}}, "Number of Games Per Day"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GameConfigResult r = ParseGameConfig(Lines(c.changes), "ann");
    EXPECT_EQ(r.error, std::string("Config File Error! - ") + c.message);
  }
}

TEST_F(ConfigDir, ShortFileFailsAtItsFirstMissingLine) {
  std::vector<std::string> lines = Lines();
  lines.resize(12);
  EXPECT_EQ(ParseGameConfig(lines, "ann").error, "Config File Error! - Donated By");
}

TEST_F(ConfigDir, ReadsTheFirstFifteenLinesOfTheFile) {
  std::string text;
  for (const std::string& line : Lines()) text += line + "\r\n";
  text += "line sixteen\r\n";
  std::string path = dir_ + "VEKOIL.CFG";
  // The temporary stream closes at the end of this statement, so the text is on disk before it is
  // read. Binary mode keeps the CR LF pairs exactly as written.
  std::ofstream(path, std::ios::binary) << text;
  // Equality shows both that the CR is stripped and that line sixteen is dropped.
  EXPECT_EQ(ReadGameConfigLines(path), Lines());

  std::ofstream(path, std::ios::binary) << "GAP\r\nC:\\BBS\r\n";
  // A short file yields just the lines it has, without padding; ParseGameConfig then reports the
  // first one it lacks.
  EXPECT_EQ(ReadGameConfigLines(path), (std::vector<std::string>{"GAP", "C:\\BBS"}));
}

}  // namespace
}  // namespace vek::test
