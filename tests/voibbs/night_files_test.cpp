/*
 * Runs the nightly file helpers against real files in a temporary directory, checking both their
 * result codes and the bytes left on disk. Input is built with Write and read back with Read, both
 * resolving names through Path. Failures come from real conditions: a missing source, a missing
 * target directory, a truncated record and a second handle on an open file.
 */
#include "voibbs/night_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/process/program_end.h"
#include "support/temp_dir.h"
#include "voibbs/league_compile.h"

namespace vek {
namespace {

class NightFilesTest : public test::TempDirTest {
 protected:
  NightFilesTest() : TempDirTest("vek_night_files_") {}

  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the code under test opens it.
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::string bytes;
    // A fatal assertion needs a void function, so a failed read is only recorded here and the
    // caller still gets a string back.
    EXPECT_EQ(ReadWholeFile(Path(name), bytes), 0);
    return bytes;
  }
};

TEST_F(NightFilesTest, MoveReplacesTheTargetWholeAndDeletesTheSource) {
  // The directory itself survives the move, so the non-recursive count at the end is 2: INFILES
  // and VOIBBS.DAT.
  std::filesystem::create_directory(Path("INFILES"));
  // Both files have the same length, so only the letters, 'o' for old and 'n' for new, can tell
  // them apart.
  Write("VOIBBS.DAT", std::string(4989, 'o'));
  Write("INFILES/VOIBBS.DAT", std::string(4989, 'n'));
  // A door that has the old file open keeps reading the old file whole.
  const int door = open(Path("VOIBBS.DAT").c_str(), O_RDONLY);
  ASSERT_GE(door, 0);

  ASSERT_EQ(MoveFileIntoPlace(Path("INFILES/VOIBBS.DAT"), Path("VOIBBS.DAT")), 0);
  EXPECT_EQ(Read("VOIBBS.DAT"), std::string(4989, 'n'));
  EXPECT_FALSE(std::filesystem::exists(Path("INFILES/VOIBBS.DAT")));
  std::string seen(4989, '\0');
  // The descriptor was opened before the move, so it yields the old letters only if the target was
  // swapped for another file, not overwritten in place.
  EXPECT_EQ(pread(door, seen.data(), seen.size(), 0), 4989);
  EXPECT_EQ(seen, std::string(4989, 'o'));
  close(door);
  // Nothing is left behind beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()), 2);
}

TEST_F(NightFilesTest, FailedMoveKeepsBothFiles) {
  Write("VOIBBS.DAT", "old");
  // No INFILES directory is created in this test, so the source cannot be found.
  EXPECT_EQ(MoveFileIntoPlace(Path("INFILES/VOIBBS.DAT"), Path("VOIBBS.DAT")), 2);
  EXPECT_EQ(Read("VOIBBS.DAT"), "old");

  Write("NEW.DAT", "new");
  EXPECT_NE(MoveFileIntoPlace(Path("NEW.DAT"), Path("NO-SUCH-DIR/VOIBBS.DAT")), 0);
  EXPECT_EQ(Read("NEW.DAT"), "new");
}

TEST_F(NightFilesTest, HighScoreFileWholeShortOrMissing) {
  HighScoreRecord written;
  written.MaintenanceDate = "03/01/96";
  written.Table[0].Name = "ANN";
  written.Table[0].TotalMoney = 900;
  const auto bytes = EncodeHighScoreRecord(written);
  Write("HISCORE.DAT", std::string(bytes.begin(), bytes.end()));
  HighScoreRecord read;
  ASSERT_EQ(ReadHighScoreFile(Path("HISCORE.DAT"), read), HighScoreRead::kOk);
  EXPECT_EQ(read, written);

  // Opening the stream truncates the earlier file, so exactly 548 bytes remain.
  Write("HISCORE.DAT", std::string(bytes.begin(), bytes.begin() + 548));
  EXPECT_EQ(ReadHighScoreFile(Path("HISCORE.DAT"), read), HighScoreRead::kShort);
  EXPECT_EQ(ReadHighScoreFile(Path("NONE.DAT"), read), HighScoreRead::kMissing);
}

TEST_F(NightFilesTest, LeagueScoreFileStartsAfreshOrRefusesWhileADoorReadsIt) {
  const LeagueScoreFile fresh = LoadLeagueScoreFile(Path("VOIBBS.DAT"), "03/03/96", "01:00");
  EXPECT_EQ(fresh, NewLeagueScoreFile("03/03/96", "01:00"));

  LeagueScoreFile league = fresh;
  league.Entries[0] = {1, "ANN", "03/02/96", 1, 2, 900};
  std::filesystem::create_directory(Path("OUTFILES"));
  SaveLeagueScoreFile(league, Path("VOIBBS.DAT"), Path("OUTFILES/VOIBBS.DAT"));
  // Entries[0] was assigned directly, so saving has to refresh the sum in league itself as well as
  // write the files.
  EXPECT_EQ(league.IntegritySum, LeagueIntegritySum(league.Entries));
  EXPECT_EQ(Read("VOIBBS.DAT"), Read("OUTFILES/VOIBBS.DAT"));
  // The date and time differ from the first load, so equality shows they are ignored once a file
  // exists.
  EXPECT_EQ(LoadLeagueScoreFile(Path("VOIBBS.DAT"), "04/04/96", "02:00"), league);

  // A door showing the scores holds the file deny none; the utility's
  // exclusive open is refused with "File access denied".
  RecordFile door;
  SetOpenMode(kLeagueSharedMode);
  ASSERT_EQ(door.Open(Path("VOIBBS.DAT"), 4989), 0);
  SetOpenMode(2);
  try {
    LoadLeagueScoreFile(Path("VOIBBS.DAT"), "04/04/96", "02:00");
    FAIL() << "loaded while a door holds the file";
  } catch (const ProgramEnd& end) {
    EXPECT_TRUE(end.IsRuntimeError());
    EXPECT_EQ(end.Code(), 5);
  }
}

TEST_F(NightFilesTest, ADirectoryHoldsItselfAndWhatLiesBelowIt) {
  std::filesystem::create_directories(Path("bbs/INFILES"));
  const std::string program = Path("bbs") + "/";
  // A directory holds the program if it is the same directory or an ancestor. bbsX shares only
  // leading letters with bbs, while bbs/INFILES/.. resolves to bbs itself.
  struct Case {
    std::string dir;
    bool holds;
  } cases[] = {
      {Path("bbs/INFILES") + "/", false},
      {Path("bbs/INFILES/../INFILES"), false},
      {Path("bbsX"), false},
      {program, true},
      {program + ".", true},
      {Path("bbs/INFILES/.."), true},
      {dir_.string(), true},
      {"/", true},
  };
  for (const Case& c : cases) EXPECT_EQ(DirectoryHolds(c.dir, program), c.holds) << c.dir;
}

}  // namespace
}  // namespace vek
