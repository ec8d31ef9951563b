#include "records/damaged_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "records/high_scores.h"
#include "records/player_file.h"
#include "records_env.h"

namespace vek {
namespace {

namespace fs = std::filesystem;
using test::RecordsEnv;
using test::ScratchDir;

std::string Get(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Put(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// What stands under the file's name before the session opens it.
enum class Damage { kEmpty, kCutShort, kDirectory, kFifo };

void Make(const std::string& name, Damage damage) {
  switch (damage) {
    case Damage::kEmpty: Put(name, ""); break;
    // The literal is split because the \x escape would otherwise take the 1 after 03 as one more
    // hex digit.
    case Damage::kCutShort: Put(name, "\x03" "1.0 torn"); break;
    case Damage::kDirectory: fs::create_directory(name); break;
    // Opening a FIFO for reading normally blocks until a writer comes, so an open that waits would
    // hang the test here.
    case Damage::kFifo: ASSERT_EQ(mkfifo(name.c_str(), 0666), 0); break;
  }
}

bool Kept(const std::string& name, Damage damage) {
  switch (damage) {
    // Get() also returns an empty string for a missing file, so the file type is checked as well.
    case Damage::kEmpty: return fs::is_regular_file(name) && Get(name).empty();
    case Damage::kCutShort: return Get(name) == "\x03" "1.0 torn";
    case Damage::kDirectory: return fs::is_directory(name);
    case Damage::kFifo: return fs::is_fifo(name);
  }
  return false;
}

std::string LogText() { return Get("VEKOIL.1"); }

TEST(DamagedFilesTest, PlayerAndHighScoreFilesAreKeptAsideAndStartedAfresh) {
  for (Damage damage : {Damage::kEmpty, Damage::kCutShort, Damage::kDirectory, Damage::kFifo}) {
    SCOPED_TRACE(static_cast<int>(damage));
    ScratchDir dir;
    RecordsEnv env;
    Put("OILUSER.BAD", "an earlier copy");
    Make(kPlayerFileName, damage);
    Make(kHighScoreFileName, damage);

    PlayerFile players(*env.host, env.config, env.context);
    players.OpenPlayerFile();
    EXPECT_EQ(players.File().RecordCount(), 1);
    EXPECT_EQ(players.Record(), PlayerHeaderRecord());
    HighScores scores(players, env.config, env.context, env.session.UserName);
    scores.ReadHighScores();
    EXPECT_EQ(scores.Record().MaintenanceDate, env.context.TodayText);
    EXPECT_EQ(fs::file_size(kHighScoreFileName), static_cast<uintmax_t>(kHighScoreRecordSize));

    EXPECT_EQ(Get("OILUSER.BAD"), "an earlier copy");
    EXPECT_TRUE(Kept("OILUSER.BA1", damage));
    EXPECT_TRUE(Kept("HISCORE.BAD", damage));
    const std::string log = LogText();
    EXPECT_NE(log.find("OILUSER.DAT "), std::string::npos) << log;
    EXPECT_NE(log.find(": kept as OILUSER.BA1, a new one was started\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find(": kept as HISCORE.BAD, a new one was started\r\n"), std::string::npos)
        << log;
  }
}

// A whole header with a torn last record is no damage: every whole record
// stays and the next new player takes the torn one's place.
TEST(DamagedFilesTest, TornLastRecordKeepsTheWholeOnes) {
  ScratchDir dir;
  RecordsEnv env;
  PlayerRecord ann;
  ann.FirstName = "ANN";
  auto header = EncodePlayerRecord(PlayerHeaderRecord());
  auto first = EncodePlayerRecord(ann);
  std::string bytes(header.begin(), header.end());
  bytes.append(first.begin(), first.end());
  Put(kPlayerFileName, bytes + "torn");
  PlayerFile players(*env.host, env.config, env.context);
  players.OpenPlayerFile();
  players.FindOrCreatePlayer("BOB", "SMITH");
  EXPECT_EQ(players.RecordIndex(), 2);
  EXPECT_EQ(Get(kPlayerFileName).substr(0, bytes.size()), bytes);
  EXPECT_EQ(fs::file_size(kPlayerFileName), 3u * kPlayerRecordSize);
  EXPECT_FALSE(fs::exists("OILUSER.BAD"));
}

}  // namespace
}  // namespace vek
