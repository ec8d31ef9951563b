/*
 * Drives the score table from its bytes up to the finished bulletins. The first tests pin the
 * record layout, the order of the sort and how a caller is placed or refreshed. A fixed record is
 * then compared with golden files in both bulletin styles. The last tests run the whole update: a
 * player is found, the update books or skips a game, and the files are read back to see what
 * reached the disk.
 */
#include "records/high_scores.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "records_env.h"

namespace vek {
namespace {

HighScoreEntry Entry(std::string name, std::string date, uint8_t days, int16_t games,
                     int32_t money) {
  return HighScoreEntry{std::move(name), std::move(date), days, games, money};
}

// The folder is located from this source's own path, and binary mode keeps line ends as stored. A
// missing file fails with its path and gives an empty string, so the caller's comparison still
// runs.
std::string Golden(const std::string& name) {
  auto path = std::filesystem::path(__FILE__).parent_path() / "golden" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A text field is a length byte plus fixed room: 1 + 8 for a date, 1 + 30 for a name. So the first
// name starts at 9, its score at 40, the second name at 44, its score at 75 and the table at 79;
// ten entries of 47 bytes end at 79 + 470 = 549.
TEST(HighScoreRecordTest, EncodesFieldsAtTheirOffsetsAndRoundTrips) {
  HighScoreRecord record;
  record.MaintenanceDate = "12/01/26";
  record.AllTimeName = "JOHN SMITH";
  record.AllTimeScore = 0x01020304;
  record.LastMonthName = "NO ONE";
  record.LastMonthScore = -2;
  record.Table[9] = Entry("JANE DOE", "12/03/26", 12, 0x0201, -1500);

  auto bytes = EncodeHighScoreRecord(record);
  ASSERT_EQ(bytes.size(), 549u);
  EXPECT_EQ(bytes[0], 8);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 9), "12/01/26");
  EXPECT_EQ(bytes[9], 10);
  EXPECT_EQ(bytes[20], 0);  // past the name: zeros
  EXPECT_EQ(bytes[40], 0x04);
  EXPECT_EQ(bytes[43], 0x01);
  EXPECT_EQ(bytes[44], 6);
  EXPECT_EQ(bytes[75], 0xFE);
  EXPECT_EQ(bytes[78], 0xFF);
  // An empty entry: "ZZZ", eight spaces, zeros.
  EXPECT_EQ(bytes[79], 3);
  EXPECT_EQ(std::string(bytes.begin() + 80, bytes.begin() + 83), "ZZZ");
  EXPECT_EQ(bytes[79 + 31], 8);
  EXPECT_EQ(std::string(bytes.begin() + 79 + 32, bytes.begin() + 79 + 40), "        ");
  // Entry 10 at 79 + 9 * 47.
  const size_t e = 79 + 9 * 47;
  EXPECT_EQ(bytes[e], 8);
  EXPECT_EQ(bytes[e + 40], 12);
  EXPECT_EQ(bytes[e + 41], 0x01);
  EXPECT_EQ(bytes[e + 42], 0x02);
  EXPECT_EQ(bytes[e + 43], 0x24);  // -1500 = FFFFFA24
  EXPECT_EQ(bytes[e + 46], 0xFF);

  EXPECT_EQ(DecodeHighScoreRecord(bytes), record);
}

// Entries W, X, Y ... as names with their totals; the rest stay empty.
std::array<HighScoreEntry, 11> Table(std::initializer_list<std::pair<const char*, int32_t>> rows,
                                     std::pair<const char*, int32_t> eleventh) {
  // Value-initialised entries are the empty ones, named ZZZ with a total of 0. Rows fill from slot
  // 0, so at most ten may be passed, or the eleventh would overwrite one.
  std::array<HighScoreEntry, 11> work{};
  size_t i = 0;
  for (auto [name, money] : rows) work[i++] = Entry(name, "12/01/26", 1, 1, money);
  work[10] = Entry(eleventh.first, "12/01/26", 1, 1, eleventh.second);
  return work;
}

// Ties are part of the contract: in the first case W, X and Y all hold 20 and must come out as Y,
// W, X. A stable sort would give W, X, Y and fail.
TEST(SortScoreEntriesTest, EqualTotalsComeOutInTheExchangeOrder) {
  struct Case {
    std::array<HighScoreEntry, 11> work;
    std::vector<std::string> best;
  };
  const Case cases[] = {
      {Table({{"W", 20}, {"X", 20}, {"Y", 20}}, {"Z", 30}), {"Z", "Y", "W", "X"}},
      {Table({{"W", 30}, {"X", 20}, {"Y", 10}}, {"Z", 20}), {"W", "X", "Z", "Y"}},
      {Table({{"W", -5}}, {"Z", 7}), {"Z"}},
  };
  for (const auto& c : cases) {
    auto work = c.work;
    SortScoreEntries(work);
    for (size_t i = 0; i < c.best.size(); ++i) EXPECT_EQ(work[i].Name, c.best[i]) << i;
    for (size_t i = 1; i < work.size(); ++i)
      EXPECT_GE(work[i - 1].TotalMoney, work[i].TotalMoney);
  }
  // A negative total sorts below the empty entries.
  auto work = Table({{"W", -5}}, {"Z", 7});
  SortScoreEntries(work);
  EXPECT_EQ(work[10].Name, "W");
}

PlayerRecord Caller(int32_t money, int16_t games = 3) {
  PlayerRecord record;
  record.LastPlayDate = "12/22/26";
  record.DaysPlayed = 2;
  record.GamesPlayed = games;
  record.TotalMoney = money;
  return record;
}

TEST(EnterCallerTest, NewCallerTakesTheirPlaceAndAKnownCallerIsRefreshed) {
  std::array<HighScoreEntry, 10> table{};
  EnterCaller(table, "  Bob Smith ", Caller(5000));
  EXPECT_EQ(table[0], Entry("  BOB SMITH ", "12/22/26", 2, 3, 5000));
  EXPECT_EQ(table[1].Name, "ZZZ");

  // Found again by the trimmed, upper-cased name: refreshed, name kept.
  EnterCaller(table, "bob smith", Caller(9000, 4));
  EXPECT_EQ(table[0], Entry("  BOB SMITH ", "12/22/26", 2, 4, 9000));
  // Still empty, so the second call changed the first entry instead of adding another.
  EXPECT_EQ(table[1].Name, "ZZZ");

  // A name over 30 characters is stored cut to 30.
  EnterCaller(table, "Bartholomew Maximilian Worthington", Caller(100));
  // The first 23 characters run to the second blank, which leaves room for 7 letters of the last
  // name.
  EXPECT_EQ(table[1].Name, "BARTHOLOMEW MAXIMILIAN WORTHIN");
}

TEST(EnterCallerTest, CallerBelowTheTenthIsLeftOut) {
  std::array<HighScoreEntry, 10> table{};
  for (int i = 0; i < 10; ++i)
    table[i] = Entry("P" + std::to_string(i), "12/01/26", 1, 1, 1000 - i);
  auto before = table;
  EnterCaller(table, "Low Caller", Caller(10));
  EXPECT_EQ(table, before);
}

// Both golden files depend on these values, so a change here needs both files changed. The rows
// are placed by hand, not sorted: -1500 stands above five empty entries of 0, where
// SortScoreEntries would put it below them.
HighScoreRecord GoldenTable() {
  HighScoreRecord record;
  record.MaintenanceDate = "12/01/26";
  record.AllTimeName = "JOHN SMITH";
  record.AllTimeScore = 1234567;
  record.LastMonthName = "MARY JONES";
  record.LastMonthScore = 98765;
  record.Table[0] = Entry("BOB O'NEIL", "12/22/26", 3, 7, 1234567);
  record.Table[1] = Entry("ALEXANDER MAXIMILIAN WORTHING", "12/02/26", 1, 1, 25000);
  record.Table[2] = Entry("GHOST", "12/05/26", 1, 0, 3000);  // no game yet: blank line
  record.Table[3] = Entry("AL", "12/21/26", 2, 2, 0);
  record.Table[4] = Entry("JANE DOE", "12/03/26", 12, 103, -1500);
  return record;
}

TEST(BulletinTest, PlainAndAnsiMatchTheGoldenFilesByteForByte) {
  EXPECT_EQ(BulletinText(GoldenTable(), "ASCII"), Golden("bulletin_plain.txt"));
  EXPECT_EQ(BulletinText(GoldenTable(), "ANSI"), Golden("bulletin_ansi.ans"));
  // Any other kind is written as ANSI.
  EXPECT_EQ(BulletinText(GoldenTable(), "COLOR"), Golden("bulletin_ansi.ans"));
}

TEST(UpdateScoresTest, FirstGameEverCreatesTheFileAndHeadsBothBulletins) {
  test::RecordsEnv env;
  PlayerFile players(*env.host, env.config, env.context);
  players.OpenPlayerFile();
  // The update books into the player record found here, so this has to come before it.
  players.FindOrCreatePlayer("BOB", "SMITH");
  HighScores scores(players, env.config, env.context, env.session.UserName);

  scores.UpdateScoresAndBulletins("", 31000);
  EXPECT_TRUE(env.context.BulletinsWritten);
  EXPECT_EQ(players.Record().GamesPlayed, 1);
  EXPECT_EQ(std::filesystem::file_size(kHighScoreFileName), 549u);

  // A separate object reads the file again, so the checks see what was stored and not what scores
  // holds in memory.
  HighScores stored(players, env.config, env.context, "");
  stored.ReadHighScores();
  const HighScoreRecord& r = stored.Record();
  EXPECT_EQ(r.MaintenanceDate, "12/22/26");
  // An ordinary update leaves the best-player lines alone, even with 31,000 on the table; the
  // monthly maintenance moves them.
  EXPECT_EQ(r.AllTimeName, "NO ONE");
  EXPECT_EQ(r.LastMonthName, "NO ONE");
  EXPECT_EQ(r.Table[0], Entry("BOB SMITH", "12/22/26", 1, 1, 31000));
  EXPECT_EQ(r.Table[1], HighScoreEntry{});

  std::string plain;
  ASSERT_EQ(ReadWholeFile(env.config.AsciiBulletinPath, plain), 0);
  EXPECT_EQ(plain, BulletinText(r, "ASCII"));
  EXPECT_NE(plain.find("     1.    Bob Smith                     1       1       22nd           31,000\r\n" +
                       std::string(70, ' ') + "\r\n"),
            std::string::npos);
  std::string color;
  ASSERT_EQ(ReadWholeFile(env.config.AnsiBulletinPath, color), 0);
  EXPECT_EQ(color, BulletinText(r, "ANSI"));

  // Without a user update no game is booked; the caller's entry is refreshed.
  env.context.BulletinsWritten = false;
  scores.UpdateScoresAndBulletins("NOUSERUPDATE");
  EXPECT_TRUE(env.context.BulletinsWritten);
  EXPECT_EQ(players.Record().GamesPlayed, 1);
  stored.ReadHighScores();
  EXPECT_EQ(stored.Record().Table[0].GamesPlayed, 1);
  EXPECT_EQ(stored.Record().Table[1].Name, "ZZZ");
}

TEST(UpdateScoresTest, CallerBeforeAnyGameIsEnteredButShownBlank) {
  test::RecordsEnv env;
  PlayerFile players(*env.host, env.config, env.context);
  players.OpenPlayerFile();
  players.FindOrCreatePlayer("BOB", "SMITH");
  HighScores scores(players, env.config, env.context, env.session.UserName);
  scores.ReadHighScores();
  for (int i = 0; i < 10; ++i)
    scores.Record().Table[i] = Entry("LOSER " + std::to_string(i), "12/01/26", 1, 1, -100 - i);
  scores.WriteHighScores();

  // A total of 0 from no game at all still beats the losses.
  scores.UpdateScoresAndBulletins("NOUSERUPDATE");
  // Bob's 0 beats the best loss of -100, so he enters at the top and the -109 entry drops out.
  EXPECT_EQ(scores.Record().Table[0].Name, "BOB SMITH");
  std::string plain;
  ASSERT_EQ(ReadWholeFile(env.config.AsciiBulletinPath, plain), 0);
  EXPECT_EQ(plain.find("Bob Smith"), std::string::npos);
  // The line of 79 CD bytes closes the heading, so the blanks right after it are the first table
  // row.
  EXPECT_NE(plain.find(std::string(79, '\xCD') + "\r\n" + std::string(70, ' ') + "\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace vek
