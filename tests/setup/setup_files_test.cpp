/*
 * Checks how setup writes and reads its two line-based configuration files, how read and write
 * failures become run-time errors, and how these are reported. Settings are turned into text and
 * back by string functions, and the load and save calls put a file around them. Position is the
 * whole format: a value belongs to a setting by its line number, so an added or dropped line would
 * shift what follows. One test feeds setup's text to the door's own parser, which ties the two
 * programs together. Another checks the directories made for league play.
 */
#include "setup/setup_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "records/game_config.h"
#include "support/temp_dir.h"
#include "text/runtime_errors.h"
#include "text/text_reader.h"

namespace vek::test {
namespace {

namespace fs = std::filesystem;

// The fifteen lines as text, CR LF ended.
std::string Crlf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text += std::string(line) + "\r\n";
  return text;
}

// Each value differs from its default, so a setting that loading failed to replace would show.
GameSettings Filled() {
  GameSettings s;
  s.bbs_type = "PCB";
  s.drop_file_path = "/srv/bbs/node3";
  s.bbs_name = "The Oil Patch";
  s.sysop_name = "Sysop Sam";
  s.locked_baud = 38400;
  s.ascii_bulletin = "/srv/bbs/bull/VOSCORE.ASC";
  s.ansi_bulletin = "/srv/bbs/bull/VOSCORE.ANS";
  s.comments_file = "C:\\BBS\\COMMENTS.TXT";
  s.games_per_day = 12;
  s.total_extra_days = 3;
  s.extra_start_day = 20;
  s.log_option = "P";
  s.donated_by = "Donated by the Oil Patch";
  s.computer_name = "Roughneck";
  s.inter_bbs = "N";
  return s;
}

TEST(GameConfigFile, DefaultsAreWrittenAsFifteenCrLfLines) {
  // The empty donated-by value still takes its line, the 13th; without it Computer and Y would
  // move up by one.
  EXPECT_EQ(GameConfigText(DefaultGameSettings("/srv/vekoil")),
            Crlf({"GAP", "/srv/vekoil", "Your BBS name", "Your Name", "0", "/srv/vekoil/VOSCORE.ASC",
                  "/srv/vekoil/VOSCORE.ANS", "/srv/vekoil/COMMENTS.DRS", "4", "2", "5", "A", "",
                  "Computer", "Y"}));
}

TEST(GameConfigFile, DefaultPathsTooLongForTheFormAreRelative) {
  // The directory fits by itself, but /VOSCORE.ASC brings it to 45 + 12 = 57, too long, so the
  // bare names are used. At 61 characters the directory itself gives way to a dot.
  std::string deep = "/srv/" + std::string(40, 'd');  // 45 characters
  GameSettings s = DefaultGameSettings(deep);
  EXPECT_EQ(s.drop_file_path, deep);
  EXPECT_EQ(s.ascii_bulletin, "VOSCORE.ASC");
  EXPECT_EQ(s.ansi_bulletin, "VOSCORE.ANS");
  EXPECT_EQ(s.comments_file, "COMMENTS.DRS");
  EXPECT_EQ(DefaultGameSettings("/").ascii_bulletin, "/VOSCORE.ASC");
  EXPECT_EQ(DefaultGameSettings("/" + std::string(60, 'd')).drop_file_path, ".");
}

TEST(GameConfigFile, WhatIsWrittenReadsBackTheSame) {
  GameSettings s = Filled();
  s.locked_baud = -1;
  s.games_per_day = -32768;
  EXPECT_EQ(GameSettingsFromText(GameConfigText(s)), s);
  EXPECT_EQ(GameSettingsFromText(GameConfigText(Filled())), Filled());
}

// Lines 5 and 9-11 hold numbers; every other line is taken whole.
TEST(GameConfigFile, NumericLinesAreReadAsNumbers) {
  struct Case {
    int line;
    std::string text;
    int32_t value;  // -99 for a run-time error
  };
  const Case cases[] = {
      {5, "19200", 19200},   {5, "  19200", 19200}, {5, "19200 locked", 19200},
      {5, "-5", -5},         {5, "2147483647", 2147483647},
      {5, "2147483648", -99}, {5, "fast", -99},     {5, "12ab", -99},
      {9, "0007", 7},        {9, "32767", 32767},   {9, "32768", -99},
      {9, "-32769", -99},    {10, "x", -99},        {11, "1.", -99},
      {11, "15.00", 15},  // a fraction is dropped, as the door's own reading does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + " " + c.text);
    std::string lines[15] = {"GAP", "/d", "B", "S", "0", "a", "b", "c", "4", "2", "5",
                             "A", "By", "Comp", "Y"};
    lines[c.line - 1] = c.text;
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    if (c.value == -99) {
      try {
        GameSettingsFromText(text);
        ADD_FAILURE() << "no run-time error";
      } catch (const RunTimeErrorAt& e) {
        // Code 106 stands for both bad digits and a number out of range; the offset carries the
        // line number, which the report turns into a place.
        EXPECT_EQ(e.Code(), 106);
        EXPECT_EQ(e.Segment(), 1);
        EXPECT_EQ(e.Offset(), c.line);
      }
      continue;
    }
    GameSettings s = GameSettingsFromText(text);
    int32_t got = c.line == 5    ? s.locked_baud
                  : c.line == 9  ? s.games_per_day
                  : c.line == 10 ? s.total_extra_days
                                 : s.extra_start_day;
    EXPECT_EQ(got, c.value);
    EXPECT_EQ(s.ascii_bulletin, "a");  // the lines after a number stay in place
    EXPECT_EQ(s.log_option, "A");
  }
}

TEST(GameConfigFile, ShortFileReadsItsMissingLinesAsEmpty) {
  GameSettings s = GameSettingsFromText("WC\r\n/d\nName\r\nSysop\r\n9600\r\nbull\r\n");
  EXPECT_EQ(s.bbs_type, "WC");
  EXPECT_EQ(s.drop_file_path, "/d");
  EXPECT_EQ(s.locked_baud, 9600);
  EXPECT_EQ(s.ascii_bulletin, "bull");
  EXPECT_EQ(s.ansi_bulletin, "");
  EXPECT_EQ(s.games_per_day, 0);
  EXPECT_EQ(s.donated_by, "");
  EXPECT_EQ(s.inter_bbs, "");
}

TEST(RuntimeErrorReport, NamesTheNumberAndTheAddress) {
  EXPECT_EQ(RuntimeErrorLine(RunTimeErrorAt(101, 2, 0)), "Runtime error 101 at 0002:0000");
  EXPECT_EQ(RuntimeErrorLine(RunTimeErrorAt(106, 1, 11)), "Runtime error 106 at 0001:000B");
  EXPECT_EQ(RuntimeErrorLine(ProgramEnd(203, true)), "Runtime error 203 at 0000:0000");
}

// The plain line after the report names the file, the line and the fault.
TEST(RuntimeErrorReport, APlainLineNamesTheFileAndTheLine) {
  // A RunTimeErrorAt is caught here through its base; the reference keeps the address it carries,
  // which a copy would cut off.
  auto place_of = [](const std::function<void()>& work) {
    try {
      work();
    } catch (const ProgramEnd& end) {
      return RuntimeErrorPlace(end);
    }
    return std::string("no error");
  };
  auto game_file = [](int line, const std::string& value) {
    std::vector<std::string> lines = {"GAP", "/d", "B", "S", "0", "a", "b", "c", "4", "2", "5",
                                      "A", "x", "C", "Y"};
    lines[static_cast<size_t>(line - 1)] = value;
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    // text is captured by value because the returned function runs after this one has ended.
    return [text] { GameSettingsFromText(text); };
  };
  EXPECT_EQ(place_of(game_file(5, "fast")), "VEKOIL.CFG line 5: not a number (Locked Baud Rate)");
  // 40000 is above 32767, so the report says out of range and not that it is no number.
  EXPECT_EQ(place_of(game_file(9, "40000")),
            "VEKOIL.CFG line 9: a number out of range (Max # Games/Day)");
  EXPECT_EQ(place_of(game_file(11, "")), "VEKOIL.CFG line 11: not a number (Extra Start Day)");
  EXPECT_EQ(place_of([] { SaveLeagueConfig("/nonexistent/dir/VOIBBS.CFG", LeagueSettings{}); }),
            "VOIBBS.CFG: could not be written (" + std::string(RuntimeErrorText(3)) + ")");
  EXPECT_EQ(place_of([] { throw ProgramEnd(203, true); }), "");
}

TEST(LeagueConfigFile, WrittenAsTwentyThreeLinesWithTheCommentBlock) {
  // The lower-case DOS path comes out in upper case, while the path with slashes keeps its mixed
  // case.
  LeagueSettings s{"1:234/567", "1:234/1", "c:\\fd\\netmail", "/var/spool/ftn/In", "The Oil Patch",
                   "H"};
  // Six settings and five fixed lines, 3 and 6 to 9, make the first 11 lines; the note and its 11
  // descriptions bring the total to 23.
  EXPECT_EQ(LeagueConfigText(s),
            Crlf({"1:234/567", "1:234/1", "Vek Oil", "C:\\FD\\NETMAIL", "/var/spool/ftn/In",
                  "INFILES", "OUTFILES", "OUTZIP", "INZIP", "The Oil Patch", "H",
                  "(**************  IBBS.CFG - Everything after line 11 is ignored. ************)",
                  "Line  1:  Your Net Address", "Line  2:  The To Net Address",
                  "Line  3:  This Door's Name", "Line  4:  Netmail Path",
                  "Line  5:  Incoming File Path",
                  "Line  6:  Name Of Directory To Decompress Incoming Files To",
                  "Line  7:  Name Of Directory Holding Outgoing Files To Be Compressed",
                  "Line  8:  Name Of Directory Holding Compressed Outgoing Files",
                  "Line  9:  Name Of Directory Holding Compressed Incoming Files",
                  "Line 10:  BBS Name - *** MUST MATCH EXACTLY THE NAME IN THE GAME .CFG FILE",
                  "Line 11:  Crash or Hold flag for messages - C for Crash, H for Hold"}));
}

TEST(LeagueConfigFile, ReadsTheSixValuesBack) {
  // The netmail path is already in upper case; a lower-case one would not compare equal, since
  // writing changes it.
  LeagueSettings s{"1:234/567", "1:234/1", "C:\\FD\\NETMAIL", "/var/spool/ftn/In", "Patch", "H"};
  EXPECT_EQ(LeagueSettingsFromText(LeagueConfigText(s)), s);
  // Lines 3 and 6-9 are not the sysop's; a file of nine lines has no name or flag.
  LeagueSettings short_file = LeagueSettingsFromText(
      Crlf({"2:250/1", "2:250/0", "Other Door", "/n", "/i", "A", "B", "C", "D"}));
  EXPECT_EQ(short_file, (LeagueSettings{"2:250/1", "2:250/0", "/n", "/i", "", ""}));
}

TEST(PathCaseRule, DosPathsUpperLinuxPathsAsTyped) {
  // A forward slash anywhere marks a path whose case matters; without one the whole string goes to
  // upper case.
  EXPECT_EQ(PathCase("c:\\wc30\\bull\\voscore.asc"), "C:\\WC30\\BULL\\VOSCORE.ASC");
  EXPECT_EQ(PathCase("bulletin.asc"), "BULLETIN.ASC");
  EXPECT_EQ(PathCase("/home/bbs/Bull/voscore.asc"), "/home/bbs/Bull/voscore.asc");
  EXPECT_EQ(PathCase("bull/voscore.asc"), "bull/voscore.asc");
  EXPECT_EQ(PathCase(""), "");
}

class SetupFiles : public TempDirTest {
 protected:
  SetupFiles() : TempDirTest("veksetup") {}
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) {
    std::string out;
    // EXPECT is used because ASSERT macros return without a value and do not compile in a function
    // that returns a string.
    EXPECT_EQ(ReadWholeFile(Path(name), out), 0);
    return out;
  }
};

TEST_F(SetupFiles, LoadingLeavesTheDefaultsWhenThereIsNoFile) {
  GameSettings game = DefaultGameSettings("/x");
  // Loading returns false and leaves its argument as it was, so the defaults set beforehand stand.
  EXPECT_FALSE(LoadGameConfig(Path("VEKOIL.CFG"), game));
  EXPECT_EQ(game, DefaultGameSettings("/x"));
  LeagueSettings league = DefaultLeagueSettings();
  EXPECT_FALSE(LoadLeagueConfig(Path("VOIBBS.CFG"), league));
  EXPECT_EQ(league, DefaultLeagueSettings());

  Put("VEKOIL.CFG", GameConfigText(Filled()));
  EXPECT_TRUE(LoadGameConfig(Path("VEKOIL.CFG"), game));
  EXPECT_EQ(game, Filled());
}

TEST_F(SetupFiles, SavingReplacesTheFileAndReportsFailuresAsRunTimeErrors) {
  Put("VEKOIL.CFG", "old\r\n");
  SaveGameConfig(Path("VEKOIL.CFG"), Filled());
  EXPECT_EQ(Get("VEKOIL.CFG"), GameConfigText(Filled()));
  LeagueSettings league = DefaultLeagueSettings();
  SaveLeagueConfig(Path("VOIBBS.CFG"), league);
  EXPECT_EQ(Get("VOIBBS.CFG"), LeagueConfigText(league));

  try {
    SaveLeagueConfig(Path("nodir/VOIBBS.CFG"), league);
    ADD_FAILURE() << "no run-time error";
  } catch (const RunTimeErrorAt& e) {
    EXPECT_EQ(RuntimeErrorLine(e), "Runtime error 3 at 0004:0000");
  }
  // A directory under the name is no file to read (every named file is
  // opened that way); saving cannot replace it.
  fs::create_directory(Path("VOIBBS.CFG.DIR"));
  GameSettings game;
  EXPECT_FALSE(LoadGameConfig(Path("VOIBBS.CFG.DIR"), game));
  try {
    SaveGameConfig(Path("VOIBBS.CFG.DIR"), Filled());
    ADD_FAILURE() << "no run-time error";
  } catch (const RunTimeErrorAt& e) {
    // Only the error number is compared; the first 16 characters stop before the address.
    EXPECT_EQ(RuntimeErrorLine(e).substr(0, 16), "Runtime error 5 ");
  }
}

// The door's own reader takes the file's lines: the defaults stop at the
// empty donated-by line and pass once it is filled in.
TEST(GameConfigFile, TheDoorsReaderTakesWhatSetupWrites) {
  auto door_reads = [](const GameSettings& s) {
    std::string text = GameConfigText(s);
    TextReader in(text);
    std::vector<std::string> lines;
    while (!in.AtEnd()) lines.push_back(in.ReadText());
    // The CR LF at the end of the last line must not count as a sixteenth, empty line.
    EXPECT_EQ(lines.size(), 15u);
    return ParseGameConfig(lines, "Pat Player");
  };
  // A short directory, so the default paths are written out in full.
  std::string dir = "/tmp/vsXXXXXX";
  // mkdtemp writes the real name into dir, so the defaults may be built from it only after this
  // line.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  std::ofstream(dir + "/VEKOIL.CFG") << "";  // the directory holds an entry, as the door's does
  GameSettings s = DefaultGameSettings(dir);
  ASSERT_EQ(s.ascii_bulletin, dir + "/VOSCORE.ASC");
  EXPECT_EQ(door_reads(s).error, "Config File Error! - Donated By");
  s.donated_by = "Donated by the Oil Patch";
  GameConfigResult passed = door_reads(s);
  ASSERT_TRUE(passed.Ok()) << passed.error;
  EXPECT_EQ(passed.config.GamesPerDay, "4");
  EXPECT_EQ(passed.config.TotalExtraDays, 2);
  EXPECT_EQ(passed.config.ExtraStartDay, 5);
  EXPECT_TRUE(passed.config.PlayLogEnabled && passed.config.CommentsEnabled);
  EXPECT_EQ(passed.config.ComputerDisplayName, "Computer");
  // s is unchanged and passed a moment ago; with its directory gone the ASCII bulletin is refused.
  fs::remove_all(dir);
  // A directory that does not exist is what the door refuses first.
  EXPECT_EQ(door_reads(s).error, "Config File Error! - ASCII Bulletin Name");
}

TEST_F(SetupFiles, LeagueDirectoriesAreCreatedPastOnesThatExist) {
  // Two of the four names are taken, one by a directory and one by a plain file. The call must
  // leave both alone and still make the other two.
  fs::create_directory(Path("OUTFILES"));
  Put("OUTZIP", "a file in the way");
  CreateLeagueDirectories(dir_.string());
  EXPECT_TRUE(fs::is_directory(Path("INFILES")));
  EXPECT_TRUE(fs::is_directory(Path("OUTFILES")));
  EXPECT_TRUE(fs::is_regular_file(Path("OUTZIP")));
  EXPECT_TRUE(fs::is_directory(Path("INZIP")));
}

}  // namespace
}  // namespace vek::test
