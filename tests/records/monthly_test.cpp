/*
 * Runs the monthly maintenance and the end-of-session update against real player and score files
 * and reads the files back afterwards. The fixture stores a score table with a chosen date plus
 * two played records; the month of that date against the session's decides whether the month is
 * closed. The month-change tests move the fake clock past midnight. In one, two nodes share the
 * files, each with its own PlayerFile, HighScores and play context, and the running session takes
 * on the month the other has opened; in the other, a session alone keeps its own.
 */
#include "records/monthly.h"

#include <gtest/gtest.h>

#include "platform/process/program_end.h"
#include "records_env.h"

namespace vek {
namespace {

using test::RecordsEnv;

HighScoreEntry Entry(std::string name, int32_t money) {
  return HighScoreEntry{std::move(name), "11/20/26", 3, 5, money};
}

// The days, games, money and day flags that the reset clears are non-zero here, and so are the
// extra days and games left that it keeps, so both a missed and an excessive reset show up.
PlayerRecord Played(std::string first) {
  PlayerRecord r;
  r.FirstName = std::move(first);
  r.LastName = "SMITH";
  r.LastPlayDate = "11/20/26";
  r.ExtraDaysLeft = 1;
  r.GamesLeft = 2;
  r.DaysPlayed = 3;
  r.GamesPlayed = 5;
  r.TotalMoney = 60000;
  r.DayFlags[19] = r.DayFlags[4] = 1;
  return r;
}


// A session on 12/22/26 with HISCORE.DAT and two played records from before.
class MonthlyTest : public ::testing::Test {
 protected:
  // Declared first because the other two are built from it; members are constructed in this order
  // and destroyed in reverse.
  RecordsEnv env;
  PlayerFile players{*env.host, env.config, env.context};
  HighScores scores{players, env.config, env.context, env.session.UserName};

  // Leaves the state of a session that has just loaded its files. Record 0 is the header, so the
  // players go to 1 and 2. The score table is written and read back, so memory and HISCORE.DAT
  // agree when the test starts.
  void Prepare(const char* stored_date, HighScoreEntry leader) {
    players.OpenPlayerFile();
    CheckIo(players.File().Write(1, EncodePlayerRecord(Played("ANN"))));
    CheckIo(players.File().Write(2, EncodePlayerRecord(Played("BEN"))));
    HighScoreRecord& r = scores.Record();
    r.MaintenanceDate = stored_date;
    r.AllTimeName = "OLD KING";
    r.AllTimeScore = 50000;
    r.LastMonthName = "LAST LEADER";
    r.LastMonthScore = 40000;
    r.Table[0] = leader;
    r.Table[1] = Entry("SECOND", 100);
    scores.WriteHighScores();
    scores.ReadHighScores();
  }
  // Reads through a fresh object, so changes made only in the fixture's scores do not count. The
  // record is returned by value because that object ends here.
  HighScoreRecord Stored() {
    HighScores fresh{players, env.config, env.context, ""};
    fresh.ReadHighScores();
    return fresh.Record();
  }
  PlayerRecord StoredPlayer(int32_t index) {
    std::vector<uint8_t> bytes;
    CheckIo(players.File().Read(index, bytes));
    return DecodePlayerRecord(bytes);
  }
};

TEST_F(MonthlyTest, NewMonthResetsPlayersMovesTheLeaderAndClearsTheTable) {
  Prepare("11/30/26", Entry("BOB SMITH", 60000));
  MonthlyMaintenance(*env.host, players, scores, env.config, env.context);

  for (int32_t i : {1, 2}) {
    PlayerRecord p = StoredPlayer(i);
    PlayerRecord expected = Played(i == 1 ? "ANN" : "BEN");
    // The expected record comes from the reset function itself, so the two plain checks below pin
    // a kept and a cleared field independently of it.
    ResetMonthlyFields(expected);
    EXPECT_EQ(p, expected);  // names, date, extra days and games left kept
    EXPECT_EQ(p.ExtraDaysLeft, 1);
    EXPECT_EQ(p.DaysPlayed, 0);
  }
  EXPECT_EQ(StoredPlayer(0), PlayerHeaderRecord());

  HighScoreRecord r = Stored();
  EXPECT_EQ(r.MaintenanceDate, "12/22/26");
  EXPECT_EQ(r.LastMonthName, "BOB SMITH");
  EXPECT_EQ(r.LastMonthScore, 60000);
  EXPECT_EQ(r.AllTimeName, "BOB SMITH");
  EXPECT_EQ(r.AllTimeScore, 60000);
  for (const auto& e : r.Table) EXPECT_EQ(e, HighScoreEntry{});

  std::string plain, color;
  ASSERT_EQ(ReadWholeFile(env.config.AsciiBulletinPath, plain), 0);
  ASSERT_EQ(ReadWholeFile(env.config.AnsiBulletinPath, color), 0);
  EXPECT_EQ(plain, BulletinText(r, "ASCII"));
  EXPECT_EQ(color, BulletinText(r, "ANSI"));
  EXPECT_NE(plain.find("Last Months Hi Scorer: BOB SMITH with 60,000"), std::string::npos);

  EXPECT_EQ(env.screen.RowText(3),
            PadCentre("Performing Monthly Maintenance Activities... Please wait.", 79, ' ') + " ");
  EXPECT_EQ(env.screen.RowText(5),
            PadCentre("All Done With Monthly Maintenance!!!", 79, ' ') + " ");
}

TEST_F(MonthlyTest, AllTimeBestIsReplacedOnlyWhenBeaten) {
  Prepare("11/30/26", Entry("BOB SMITH", 50000));  // equal: not beaten
  MonthlyMaintenance(*env.host, players, scores, env.config, env.context);
  HighScoreRecord r = Stored();
  EXPECT_EQ(r.AllTimeName, "OLD KING");
  EXPECT_EQ(r.LastMonthName, "BOB SMITH");
  EXPECT_EQ(r.LastMonthScore, 50000);
}

TEST_F(MonthlyTest, MonthNobodyPlayedKeepsLastMonthsBest) {
  Prepare("11/30/26", HighScoreEntry{});
  // Prepare puts SECOND with 100 here; without clearing it the table would not be empty.
  scores.Record().Table[1] = HighScoreEntry{};
  scores.WriteHighScores();
  MonthlyMaintenance(*env.host, players, scores, env.config, env.context);
  HighScoreRecord r = Stored();
  EXPECT_EQ(r.LastMonthName, "LAST LEADER");
  EXPECT_EQ(r.LastMonthScore, 40000);
  EXPECT_EQ(r.AllTimeName, "OLD KING");
  // The date moves on even so, which keeps the next December session from running the maintenance
  // again.
  EXPECT_EQ(r.MaintenanceDate, "12/22/26");
}

// The month number decides: 12 from 12/05/25 equals 12 from 12/22/26, so no reset, bulletin or
// screen message follows.
TEST_F(MonthlyTest, SameMonthNumberAYearLaterDoesNothing) {
  Prepare("12/05/25", Entry("BOB SMITH", 60000));
  HighScoreRecord before = Stored();
  MonthlyMaintenance(*env.host, players, scores, env.config, env.context);
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(StoredPlayer(1), Played("ANN"));
  EXPECT_FALSE(FileExists(env.config.AsciiBulletinPath));
  EXPECT_EQ(env.screen.RowText(3), std::string(80, ' '));
}

// Two nodes starting the month's first sessions together: this one read the
// old table, another has done the maintenance since and its caller played.
// Looking again under the lock, this node leaves both alone.
TEST_F(MonthlyTest, MaintenanceAnotherNodeHasJustDoneIsNotRunAgain) {
  Prepare("11/30/26", Entry("BOB SMITH", 60000));
  HighScoreRecord done = scores.Record();
  done.MaintenanceDate = "12/01/26";
  done.Table = {};
  done.Table[0] = Entry("ANN SMITH", 30000);
  // Writing through another object changes the file only; scores keeps the November table it read
  // earlier, and that is the stale state under test.
  HighScores other{players, env.config, env.context, ""};
  other.Record() = done;
  other.WriteHighScores();
  PlayerRecord played_since = Played("ANN");
  // The figures equal those Prepare stored, so a second reset would show up as cleared fields.
  CheckIo(players.File().Write(1, EncodePlayerRecord(played_since)));

  MonthlyMaintenance(*env.host, players, scores, env.config, env.context);
  EXPECT_EQ(Stored(), done);
  EXPECT_EQ(StoredPlayer(1), played_since);
  EXPECT_FALSE(FileExists(env.config.AsciiBulletinPath));
}

// The reset reads and rewrites the file in pieces: every record of a file
// of several pieces loses its month and keeps the rest.
TEST_F(MonthlyTest, ResetReachesEveryRecordOfALargeFile) {
  Prepare("11/01/26", Entry("ANN SMITH", 60000));
  constexpr int32_t kPlayers = 2000;
  std::vector<uint8_t> bytes;
  for (int32_t i = 1; i <= kPlayers; ++i) {
    auto encoded = EncodePlayerRecord(Played("P" + std::to_string(i)));
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  // One write covers records 1 to 2000, replacing the two from Prepare.
  CheckIo(players.File().Write(1, bytes));
  MonthlyMaintenance(*env.host, players, scores, env.config, env.context);
  ASSERT_EQ(players.File().RecordCount(), kPlayers + 1);
  for (int32_t i = 1; i <= kPlayers; ++i) {
    PlayerRecord want = Played("P" + std::to_string(i));
    ResetMonthlyFields(want);
    ASSERT_EQ(StoredPlayer(i), want) << "record " << i;
  }
}

// A game on node 1 that began on the last evening of February and ends after
// node 2's first March session has closed the month.
struct MonthChangeCase {
  const char* name;
  bool same_caller_played_in_march;  // on node 2, before node 1's game ends
  bool game;                         // false: the end-of-session update without a game
  PlayerRecord want;                 // the caller's record afterwards
};

// Days are passed as they stand in the calendar, so 28 and 29 set flags 27 and 28.
PlayerRecord Amy(const char* date, uint8_t extra, uint8_t games_left, uint8_t days, int16_t games,
                 int32_t money, std::initializer_list<int> played) {
  PlayerRecord r;
  r.FirstName = "AMY";
  r.LastName = "EARLY";
  r.LastPlayDate = date;
  r.ExtraDaysLeft = extra;
  r.GamesLeft = games_left;
  r.DaysPlayed = days;
  r.GamesPlayed = games;
  r.TotalMoney = money;
  for (int day : played) r.DayFlags[day - 1] = 1;
  return r;
}

TEST(MonthChangeTest, GameEndingAfterAnotherNodeClosedTheMonthCountsInTheNewMonthOnly) {
  // The record enters March with 1 extra day and 2 games left. A first March game takes the extra
  // day to 0 and the games from the day's 4 to 3. After node 2's 40000, node 1's 25000 makes 2
  // games, 65000 and 2 games left, still on one day played. Without a game, the date, extra day
  // and games left stay as February had them and the totals are 0.
  const MonthChangeCase cases[] = {
      {"reset by the maintenance", false, true, Amy("03/01/24", 0, 3, 1, 1, 25000, {1})},
      {"played in March on node 2", true, true, Amy("03/01/24", 0, 2, 1, 2, 65000, {1})},
      {"no game, entered at the end", false, false, Amy("02/29/24", 1, 2, 0, 0, 0, {})},
  };
  for (const MonthChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordsEnv env(DateTime{2024, 2, 29, 23, 50, 0, 0});
    env.session.UserName = "Amy Early";
    PlayerFile node1(*env.host, env.config, env.context);
    node1.OpenPlayerFile();
    const PlayerRecord february = Amy("02/29/24", 1, 2, 2, 6, 125000, {28, 29});
    PlayerRecord ben = Played("BEN");
    ben.LastPlayDate = "02/20/24";
    CheckIo(node1.File().Write(1, EncodePlayerRecord(february)));
    CheckIo(node1.File().Write(2, EncodePlayerRecord(ben)));
    HighScores scores1(node1, env.config, env.context, "Amy Early");
    scores1.ReadHighScores();
    scores1.Record().MaintenanceDate = "02/01/24";
    scores1.Record().Table[0] = HighScoreEntry{"AMY EARLY", "02/29/24", 2, 6, 125000};
    scores1.Record().Table[1] = HighScoreEntry{"BEN SMITH", "02/20/24", 3, 5, 60000};
    scores1.WriteHighScores();
    // Node 1 loads the caller before the maintenance runs, so its copy still holds February's
    // totals when its game ends.
    node1.FindOrCreatePlayer("AMY", "EARLY");
    ASSERT_EQ(node1.Record(), february);

    // Node 2 opens March.
    PlayContext march = PlayContext::ForDate("03/01/24", "VEKOIL.2");
    // Node 2 gets its own context, so env.context stays in February until node 1's update.
    PlayerFile node2(*env.host, env.config, march);
    node2.OpenPlayerFile();
    HighScores scores2(node2, env.config, march, "Amy Early");
    scores2.ReadHighScores();
    MonthlyMaintenance(*env.host, node2, scores2, env.config, march);
    if (c.same_caller_played_in_march) {
      node2.FindOrCreatePlayer("AMY", "EARLY");
      scores2.UpdateScoresAndBulletins("", 40000);
    }
    std::vector<uint8_t> bytes;
    CheckIo(node1.File().Read(2, bytes));
    // Taken after node 2 is done: node 1's update must not touch this record or repeat the
    // maintenance.
    const PlayerRecord ben_after_maintenance = DecodePlayerRecord(bytes);
    HighScores before(node1, env.config, march, "");
    before.ReadHighScores();

    env.clock.Set(DateTime{2024, 3, 1, 0, 10, 0, 0});
    if (c.game) {
      scores1.UpdateScoresAndBulletins("", 25000);
    } else {
      scores1.UpdateScoresAndBulletins("NOUSERUPDATE");
    }

    CheckIo(node1.File().Read(1, bytes));
    EXPECT_EQ(DecodePlayerRecord(bytes), c.want);
    EXPECT_EQ(node1.Record(), c.want);
    CheckIo(node1.File().Read(2, bytes));
    EXPECT_EQ(DecodePlayerRecord(bytes), ben_after_maintenance);
    // Node 1's own context has moved to March as well, so its game counts on the 1st.
    EXPECT_EQ(env.context.TodayText, "03/01/24");
    EXPECT_EQ(env.context.PlayDay, 1);

    // HISCORE.DAT and both bulletins follow the record: the best-player
    // lines as the maintenance set them, the caller with March's figures.
    HighScores stored(node1, env.config, march, "");
    stored.ReadHighScores();
    // The expected table is what node 2 left, with only the caller entered again.
    HighScoreRecord want = before.Record();
    EnterCaller(want.Table, "Amy Early", c.want);
    EXPECT_EQ(stored.Record(), want);
    EXPECT_EQ(stored.Record().LastMonthName, "AMY EARLY");
    // This is February's total without the game still running; its 25000 goes to March.
    EXPECT_EQ(stored.Record().LastMonthScore, 125000);
    std::string plain, color;
    ASSERT_EQ(ReadWholeFile(env.config.AsciiBulletinPath, plain), 0);
    ASSERT_EQ(ReadWholeFile(env.config.AnsiBulletinPath, color), 0);
    EXPECT_EQ(plain, BulletinText(want, "ASCII"));
    EXPECT_EQ(color, BulletinText(want, "ANSI"));
  }
}

// Alone on its BBS, a session that runs past the end of the month keeps the
// month it began in; the next session closes it.
TEST(MonthChangeTest, SessionAloneAcrossMidnightKeepsItsMonth) {
  RecordsEnv env(DateTime{2024, 2, 29, 23, 50, 0, 0});
  env.session.UserName = "Amy Early";
  PlayerFile players(*env.host, env.config, env.context);
  players.OpenPlayerFile();
  CheckIo(players.File().Write(1, EncodePlayerRecord(Amy("02/29/24", 1, 2, 2, 6, 125000,
                                                         {28, 29}))));
  HighScores scores(players, env.config, env.context, "Amy Early");
  scores.ReadHighScores();
  players.FindOrCreatePlayer("AMY", "EARLY");
  env.clock.Set(DateTime{2024, 3, 1, 0, 10, 0, 0});
  scores.UpdateScoresAndBulletins("", 25000);
  // The 29th is already flagged, so days played and extra days stay at 2 and 1. Games left go from
  // 2 to 1, games from 6 to 7 and money from 125000 to 150000.
  EXPECT_EQ(players.Record(), Amy("02/29/24", 1, 1, 2, 7, 150000, {28, 29}));
  // No other node has closed February, and the clock alone does not change the session's date.
  EXPECT_EQ(env.context.TodayText, "02/29/24");
  HighScores stored(players, env.config, env.context, "");
  stored.ReadHighScores();
  EXPECT_EQ(stored.Record().Table[0], (HighScoreEntry{"AMY EARLY", "02/29/24", 2, 7, 150000}));
}

}  // namespace
}  // namespace vek
