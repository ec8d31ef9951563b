#include "records/player_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/process/program_end.h"
#include "records_env.h"

namespace vek {
namespace {

using test::RecordsEnv;

// The two keys the door flow passes: the name up to its first space and
// the second word.
std::pair<std::string, std::string> Keys(const std::string& full) {
  // With no space in the name, find returns npos and substr takes the whole name; the second key
  // is then empty.
  return {full.substr(0, full.find(' ')), ExtractWords(2, 1, full)};
}

// Opens the file through a handle of its own, so it sees what was written and not the session's
// memory.
PlayerRecord ReadBack(int32_t index) {
  RecordFile file;
  EXPECT_EQ(file.Open(kPlayerFileName, kPlayerRecordSize), 0);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(file.Read(index, bytes), 0);
  return DecodePlayerRecord(bytes);
}

class PlayerFileTest : public ::testing::Test {
 protected:
  RecordsEnv env;
  // Must stay below env, because its initializer already uses the widgets, configuration and
  // context in there.
  std::unique_ptr<PlayerFile> players = NewSession();

  std::unique_ptr<PlayerFile> NewSession() {
    auto p = std::make_unique<PlayerFile>(*env.host, env.config, env.context);
    p->OpenPlayerFile();
    return p;
  }
  int32_t Find(const std::string& full) {
    auto [first, last] = Keys(full);
    players->FindOrCreatePlayer(first, last);
    return players->RecordIndex();
  }
};

TEST_F(PlayerFileTest, FirstStartWritesTheHeaderAndTheFirstCallerIsRecordOne) {
  EXPECT_EQ(std::filesystem::file_size(kPlayerFileName), 76u);
  EXPECT_EQ(ReadBack(0), PlayerHeaderRecord());

  EXPECT_EQ(Find("Bob Smith"), 1);
  // Header plus one player: 2 * 76 = 152 bytes.
  EXPECT_EQ(std::filesystem::file_size(kPlayerFileName), 152u);
  PlayerRecord stored = ReadBack(1);
  EXPECT_EQ(stored.FirstName, "BOB");
  EXPECT_EQ(stored.LastName, "SMITH");
  EXPECT_EQ(stored.LastPlayDate, "12/22/26");
  // A new record starts with the configured allowances, here 2 extra days and 4 games a day.
  EXPECT_EQ(stored.ExtraDaysLeft, 2);
  EXPECT_EQ(stored.GamesLeft, 4);
  EXPECT_EQ(stored, players->Record());
}

TEST_F(PlayerFileTest, NamesAreMatchedByCutUpperCaseKeys) {
  struct Case {
    const char* full;
    int32_t index;
  };
  // The order matters, as each unknown name takes the next free index. Both spellings of the
  // second caller are cut to CHRISTOPHE and share record 2, while SMITHERS is compared whole and
  // does not match SMITH.
  const Case cases[] = {
      {"Bob Smith", 1},
      {"BOB sMITH", 1},               // case does not matter
      {"Bob Smith Jr", 1},            // a third word is ignored
      {"Christopher Smith", 2},       // 12 letters, stored as 10
      {"christophez smith", 2},       // agrees in the first 10 letters
      {"Cher", 3},                    // one word: empty last name
      {"CHER", 3},
      {"Bob Smithers", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.full), c.index) << c.full;
  EXPECT_EQ(ReadBack(2).FirstName, "CHRISTOPHE");
  EXPECT_EQ(ReadBack(3).LastName, "");

  // A later session finds the same records.
  players->ClosePlayerFile();
  players = NewSession();
  for (const auto& c : cases) EXPECT_EQ(Find(c.full), c.index) << c.full;
  EXPECT_EQ(std::filesystem::file_size(kPlayerFileName), 5u * 76);
}

// The lookup reads the file in pieces of 862 records: callers on either
// side of a piece's end and in the last piece are found, an absent one is
// appended after the last record.
TEST_F(PlayerFileTest, LookupInALargeFileFindsRecordsInEveryPiece) {
  constexpr int32_t kPlayers = 2000;
  std::vector<uint8_t> bytes;
  for (int32_t i = 1; i <= kPlayers; ++i) {
    PlayerRecord p;
    p.FirstName = "P" + std::to_string(i);
    p.LastName = "LAST";
    // A different total in each record proves that the data loaded belongs to the index found.
    p.TotalMoney = i;
    auto encoded = EncodePlayerRecord(p);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  ASSERT_EQ(players->File().Write(1, bytes), 0);
  // Pieces end at records 862 and 1724, so these are the first and last of each piece, including
  // the shorter third one.
  for (int32_t index : {1, 862, 863, 1724, 1725, kPlayers}) {
    EXPECT_EQ(Find("p" + std::to_string(index) + " last"), index);
    EXPECT_EQ(players->Record().TotalMoney, index);
  }
  EXPECT_EQ(Find("Nobody Here"), kPlayers + 1);
  EXPECT_EQ(ReadBack(kPlayers + 1).FirstName, "NOBODY");
}

TEST_F(PlayerFileTest, GamesLeftOverAPlayDayWithFourGames) {
  Find("Bob Smith");
  PlayerRecord& r = players->Record();
  // The first game of the day: no question.
  ASSERT_TRUE(MayPlay(*env.widgets, *players, env.config, env.context));
  players->RecordGamePlayed(30000);
  EXPECT_EQ(r.GamesLeft, 3);
  EXPECT_EQ(r.ExtraDaysLeft, 1);  // an ordinary day uses an extra day too
  EXPECT_EQ(r.DaysPlayed, 1);
  EXPECT_EQ(r.GamesPlayed, 1);
  EXPECT_EQ(r.TotalMoney, 30000);
  EXPECT_EQ(r.DayFlags[21], 1);
  EXPECT_EQ(env.context.GameNumber, 2);

  for (int game = 2; game <= 4; ++game) {
    env.keyboard.Type("Y", env.clock.MonotonicMs() + 100);
    ASSERT_TRUE(MayPlay(*env.widgets, *players, env.config, env.context));
    EXPECT_NE(env.screen.RowText(23).find("Would You Like To Play Another Game?"),
              std::string::npos);
    players->RecordGamePlayed(-1000);
  }
  EXPECT_EQ(r.GamesLeft, 0);
  EXPECT_EQ(r.GamesPlayed, 4);
  EXPECT_EQ(r.DaysPlayed, 1);
  EXPECT_EQ(r.ExtraDaysLeft, 1);
  EXPECT_EQ(r.TotalMoney, 27000);
  EXPECT_EQ(ReadBack(1), r);

  // Used up, extra days left and past the start day: no game now, logged.
  env.config.PlayLogEnabled = true;
  EXPECT_FALSE(MayPlay(*env.widgets, *players, env.config, env.context));
  std::string log;
  ASSERT_EQ(ReadWholeFile("VEKOIL.1", log), 0);
  EXPECT_NE(log.find("User Bob Smith has used up all plays for today\r\n"), std::string::npos);

  // A make-up day is a new play day: allowed at once, uses an extra day.
  env.context.PlayDay = 3;
  EXPECT_TRUE(MayPlay(*env.widgets, *players, env.config, env.context));
  players->RecordGamePlayed(100);
  EXPECT_EQ(r.ExtraDaysLeft, 0);
  EXPECT_EQ(r.GamesLeft, 3);
  EXPECT_EQ(r.DaysPlayed, 2);
  EXPECT_EQ(r.DayFlags[2], 1);

  // No extra day is left to use up: the count stays at 0.
  env.context.PlayDay = 4;
  players->RecordGamePlayed(100);
  EXPECT_EQ(r.ExtraDaysLeft, 0);
  EXPECT_EQ(ReadBack(1).ExtraDaysLeft, 0);
}

TEST_F(PlayerFileTest, GamesPerDayThatIsNotANumberStartsWithNoGames) {
  // The setting is kept as text and turned into a number only when a record needs it; text that is
  // no number counts as 0.
  env.config.GamesPerDay = "abc";
  Find("Bob Smith");
  EXPECT_EQ(players->Record().GamesLeft, 0);
}

// Games left is an 8-bit count: a booking with none left, a first game with
// no games a day configured, and a damaged record's 255 all stay in 0..limit.
TEST_F(PlayerFileTest, GamesLeftStaysBetweenZeroAndTheDaysLimit) {
  struct Case {
    const char* name;
    const char* games_per_day;
    uint8_t stored_left;   // written into the caller's record before the session reads it
    bool played_today;     // the record's date is today and today's flag set
    uint8_t read_left;     // games left as the session reads it
    uint8_t booked_left;   // games left after one more game
  };
  const Case cases[] = {
      {"none left, booked anyway", "4", 0, true, 0, 0},
      {"one left", "4", 1, true, 1, 0},
      {"damaged 255", "4", 255, true, 4, 3},
      {"above the limit on an older day", "4", 9, false, 4, 3},
      {"no games a day configured", "abc", 0, false, 0, 0},
      {"games a day 0, record says 3", "0", 3, true, 0, 0},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(kPlayerFileName);
    env.config.GamesPerDay = c.games_per_day;
    players = NewSession();
    Find("Bob Smith");
    PlayerRecord stored = players->Record();
    stored.GamesLeft = c.stored_left;
    stored.LastPlayDate = c.played_today ? env.context.TodayText : "12/20/26";
    stored.DayFlags[21] = c.played_today ? 1 : 0;
    CheckIo(players->File().Write(1, EncodePlayerRecord(stored)));

    players = NewSession();
    Find("Bob Smith");
    EXPECT_EQ(players->Record().GamesLeft, c.read_left) << c.name;
    players->RecordGamePlayed(1000);
    EXPECT_EQ(players->Record().GamesLeft, c.booked_left) << c.name;
    EXPECT_EQ(ReadBack(1).GamesLeft, c.booked_left) << c.name;
    EXPECT_EQ(ReadBack(1).GamesPlayed, 1) << c.name;
  }
}

// The same caller on two nodes: each booking reads the record again and adds
// its game, so neither node's game is lost, and the later day a node booked
// keeps its date and allowance when a session from before midnight books.
TEST_F(PlayerFileTest, OneCallerOnTwoNodesKeepsEveryGame) {
  struct Case {
    const char* name;
    const char* first_day;   // node 1's session date
    const char* second_day;  // node 2's session date
    int16_t games;
    int32_t money;
    uint8_t days_played;
    uint8_t extra_left;
    uint8_t games_left;
    const char* last_date;
  };
  const Case cases[] = {
      {"same day", "12/22/26", "12/22/26", 2, 50000, 1, 1, 2, "12/22/26"},
      {"across midnight", "12/22/26", "12/23/26", 2, 50000, 2, 0, 3, "12/23/26"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(kPlayerFileName);
    PlayContext one = PlayContext::ForDate(c.first_day, "VEKOIL.1");
    PlayContext two = PlayContext::ForDate(c.second_day, "VEKOIL.2");
    PlayerFile node1(*env.host, env.config, one);
    PlayerFile node2(*env.host, env.config, two);
    node1.OpenPlayerFile();
    node1.FindOrCreatePlayer("Bob", "Smith");
    node2.OpenPlayerFile();
    node2.FindOrCreatePlayer("Bob", "Smith");
    // Node 2's game ends first; node 1's (begun before it) after.
    node2.RecordGamePlayed(25000);
    node1.RecordGamePlayed(25000);
    PlayerRecord r = ReadBack(1);
    EXPECT_EQ(r, node1.Record()) << c.name;
    EXPECT_EQ(r.GamesPlayed, c.games) << c.name;
    EXPECT_EQ(r.TotalMoney, c.money) << c.name;
    EXPECT_EQ(r.DaysPlayed, c.days_played) << c.name;
    EXPECT_EQ(r.ExtraDaysLeft, c.extra_left) << c.name;
    EXPECT_EQ(r.GamesLeft, c.games_left) << c.name;
    EXPECT_EQ(r.LastPlayDate, c.last_date) << c.name;
    EXPECT_EQ(r.DayFlags[DayOfDate(c.first_day) - 1], 1) << c.name;
    EXPECT_EQ(r.DayFlags[DayOfDate(c.second_day) - 1], 1) << c.name;
    // What node 2 allows next is read from the record as it stands.
    node2.Refresh();
    EXPECT_EQ(node2.Record(), r) << c.name;
  }
}

TEST_F(PlayerFileTest, NothingLeftShowsThePlayLimitScreenAndEndsWithCodeTwo) {
  Find("Bob Smith");
  players->Record().LastPlayDate = env.context.TodayText;
  players->Record().DayFlags[21] = 1;
  players->Record().GamesLeft = 0;
  players->Record().ExtraDaysLeft = 0;
  try {
    MayPlay(*env.widgets, *players, env.config, env.context);
    FAIL() << "returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Code(), 2);
    EXPECT_FALSE(end.IsRuntimeError());
  }
  EXPECT_EQ(env.screen.RowText(3), PadCentre("You can only play 4 games per day", 79, ' ') + " ");
  EXPECT_EQ(env.screen.RowText(4),
            PadCentre("and play 2 extra days after the 5th of the month", 79, ' ') + " ");
  EXPECT_EQ(env.screen.RowText(5), PadCentre("Please try again tomorrow...", 79, ' ') + " ");
  EXPECT_EQ(env.screen.RowText(7), PadCentre("Returning you to Test BBS", 79, ' ') + " ");
  EXPECT_EQ(env.screen.At(30, 7).attr, 0x0E);
  EXPECT_GE(env.screen.Beeps(), 1u);  // rings even with the quiet switch on
}

TEST_F(PlayerFileTest, PlayLimitShowsTheStartDayWithItsSuffix) {
  const std::pair<int, const char*> cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},
                                               {11, "11th"}, {12, "12th"}, {13, "13th"},
                                               {21, "21st"}, {22, "22nd"}, {23, "23rd"},
                                               {31, "31st"}};
  for (auto [day, text] : cases) {
    env.config.ExtraStartDay = static_cast<int16_t>(day);
    EXPECT_THROW(ShowPlayLimit(*env.widgets, env.config), ProgramEnd);
    EXPECT_NE(env.screen.RowText(4).find(std::string("after the ") + text + " of the month"),
              std::string::npos)
        << day;
  }
}

TEST_F(PlayerFileTest, AllDaysPlayedToToday) {
  Find("Bob Smith");
  PlayerRecord& r = players->Record();
  // Days 1 and 3 are played and day 2 is a gap, so the answer is no until its flag is set.
  r.DayFlags[0] = r.DayFlags[2] = 1;
  env.context.TodayDay = 3;
  EXPECT_FALSE(players->AllDaysPlayedToToday());
  r.DayFlags[1] = 1;
  EXPECT_TRUE(players->AllDaysPlayedToToday());
  // For day 0 there are no days to look at, so the answer is yes even with every flag cleared.
  env.context.TodayDay = 0;
  r.DayFlags.fill(0);
  EXPECT_TRUE(players->AllDaysPlayedToToday());
}

TEST_F(PlayerFileTest, ALockHeldElsewhereEndsWithTheFatalBox) {
  Find("Bob Smith");
  RecordFile other;
  ASSERT_EQ(other.Open(kPlayerFileName, kPlayerRecordSize), 0);
  // The lock is held through a second handle in this same process, so it has to bind to the open
  // handle; a lock owned by the process would not stop the write below.
  ASSERT_TRUE(LockRecords(other, 1, 1));
  const int64_t start = env.clock.MonotonicMs();
  try {
    players->WritePlayerRecord(1);
    FAIL() << "returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Code(), 2);
  }
  // Every attempt waited a moment for the other node.
  EXPECT_GE(env.clock.MonotonicMs() - start, PlayerFile::kLockAttempts);
  EXPECT_NE(env.screen.RowText(11).find("Error trying to lock user record number: 1"),
            std::string::npos);
  // Another record is not blocked by that lock.
  UnlockRecords(other, 1, 1);
  ASSERT_TRUE(LockRecords(other, 2, 1));
  EXPECT_NO_THROW(players->WritePlayerRecord(1));
}

// Two nodes adding different new players at the same moment keep both.
TEST(PlayerFileConcurrencyTest, SimultaneousNewPlayersGetTheirOwnRecords) {
  test::ScratchDir dir;
  for (int round = 0; round < 25; ++round) {
    std::filesystem::remove(kPlayerFileName);
    {
      RecordFile file;
      ASSERT_EQ(file.Create(kPlayerFileName, kPlayerRecordSize), 0);
      ASSERT_EQ(file.Write(0, EncodePlayerRecord(PlayerHeaderRecord())), 0);
    }
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const char* names[] = {"ALICE", "CAROL", "DAVE"};
    std::vector<pid_t> children;
    for (const char* name : names) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(go[1]);
        char byte;
        // Everyone starts when the parent closes its end.
        (void)!read(go[0], &byte, 1);
        int code = 0;
        try {
          test::FakeClock clock;
          ScreenBuffer screen;
          DoorSession session;
          DoorDevices devices;
          devices.clock = &clock;
          devices.screen = &screen;
          Door door(session, devices);
          Widgets widgets(door, "BBS", true);
          RecordScreens host(widgets);
          GameConfig config;
          config.GamesPerDay = "4";
          PlayContext context = PlayContext::ForDate("12/22/26", "VEKOIL.1");
          PlayerFile players(host, config, context);
          players.OpenPlayerFile();
          players.FindOrCreatePlayer(name, "SMITH");
        } catch (...) {
          code = 3;
        }
        _exit(code);
      }
      children.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RecordFile file;
    ASSERT_EQ(file.Open(kPlayerFileName, kPlayerRecordSize), 0);
    ASSERT_EQ(file.RecordCount(), 4) << "round " << round;
    std::set<std::string> stored;
    std::vector<uint8_t> bytes;
    for (int i = 1; i < 4; ++i) {
      ASSERT_EQ(file.Read(i, bytes), 0);
      stored.insert(DecodePlayerRecord(bytes).FirstName);
    }
    EXPECT_EQ(stored, (std::set<std::string>{"ALICE", "CAROL", "DAVE"})) << "round " << round;
  }
}

}  // namespace
}  // namespace vek
