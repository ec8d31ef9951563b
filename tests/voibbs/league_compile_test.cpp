/*
 * Checks the league's score arithmetic on records built in memory: a door's high scores become a
 * daily file, daily files are folded into the league table, and a month is closed. Dates are
 * passed in as MM/DD/YY text, so no clock is involved. A compilation runs in a fixed order: Add
 * for each daily file, which may already raise the league's high scorers, then Sort, then Publish,
 * which writes the table, its date and its integrity sum. The expected order of equal scores
 * follows from the exchange procedure itself, so another sorting method would break these tests.
 */
#include "voibbs/league_compile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vek {
namespace {

HighScoreEntry Slot(std::string name, int32_t money, std::string date = "03/02/96") {
  HighScoreEntry slot;
  slot.Name = std::move(name);
  slot.LastPlayDate = std::move(date);
  slot.DaysPlayed = 2;
  slot.GamesPlayed = 5;
  slot.TotalMoney = money;
  return slot;
}

// A HISCORE.DAT record dated `date` whose first slots hold `players`.
HighScoreRecord Scores(std::string date, std::vector<HighScoreEntry> players,
                       HighScorer all_time = {"OLD CHAMP", 800},
                       HighScorer last_month = {"FEB WINNER", 700}) {
  HighScoreRecord record;
  record.MaintenanceDate = std::move(date);
  record.AllTimeName = all_time.Name;
  record.AllTimeScore = all_time.Score;
  record.LastMonthName = last_month.Name;
  record.LastMonthScore = last_month.Score;
  // Players fill the table from slot 1 on and the rest keep the record's default marker. There is
  // no bounds check, so a caller must not pass more players than the table has slots.
  for (size_t i = 0; i < players.size(); ++i) record.Table[i] = players[i];
  return record;
}

LeagueEntry Entry(int16_t number, std::string name, int32_t score) {
  LeagueEntry entry;
  entry.LeagueNumber = number;
  entry.Name = std::move(name);
  entry.LastPlayed = "03/02/96";
  entry.DaysPlayed = 1;
  entry.GamesPlayed = 3;
  entry.Score = score;
  return entry;
}

DailyScoreFile Daily(std::vector<LeagueEntry> entries, HighScorer all_time = {},
                     HighScorer last_month = {}) {
  DailyScoreFile daily;
  // The file's own date is fixed and plays no part in whether its high scorers count; that depends
  // on the day handed to Add.
  daily.Date = "03/03/96";
  daily.AllTime = std::move(all_time);
  daily.LastMonth = std::move(last_month);
  // At most ten entries fit. Places not given stay blank but still go along with the file.
  for (size_t i = 0; i < entries.size(); ++i) daily.Entries[i] = entries[i];
  return daily;
}

// A blank high scorer means that none travels. It is different from the "NO ONE" with 0 that a new
// league starts with.
const HighScorer kNobody{};

TEST(DailyScoreFile, ThreePhasesOfTheMonth) {
  const HighScoreRecord march = Scores("03/01/96", {Slot("ANN", 900), Slot("BOB", 400)});
  // The phase comes from two comparisons: the record's month against today's, then the day against
  // 5. A February record on 3 March is kNewMonth, a March record on 5 March is kEarlyDays and on 6
  // March kLaterDays.
  struct Case {
    const char* label;
    HighScoreRecord scores;
    const char* today;
    DailyPhase phase;
    HighScorer all_time, last_month;
    // False means that neither the date nor the entries are filled: the table still holds the old
    // month's players, who must not enter the new month's ranking.
    bool entries;
  } cases[] = {
      // The door has not closed February yet: slot 1 is February's winner
      // and, with 900 over 800, the new best; nothing else travels.
      {"3 March, February file", Scores("02/01/96", {Slot("ANN", 900), Slot("BOB", 400)}),
       "03/03/96", DailyPhase::kNewMonth, {"ANN", 900}, {"ANN", 900}, false},
      {"new month, slot 1 below the best",
       Scores("02/01/96", {Slot("ANN", 500)}), "03/03/96", DailyPhase::kNewMonth, kNobody,
       {"ANN", 500}, false},
      {"new month, nobody played", Scores("02/01/96", {}), "03/03/96", DailyPhase::kNewMonth,
       kNobody, kNobody, false},
      {"3 March, March file", march, "03/03/96", DailyPhase::kEarlyDays, {"OLD CHAMP", 800},
       {"FEB WINNER", 700}, true},
      {"5 March, no best yet",
       Scores("03/01/96", {Slot("ANN", 900)}, {"NO ONE", 0}, {"NO ONE", 0}), "03/05/96",
       DailyPhase::kEarlyDays, kNobody, {"NO ONE", 0}, true},
      {"6 March", march, "03/06/96", DailyPhase::kLaterDays, kNobody, kNobody, true},
      {"12 March", march, "03/12/96", DailyPhase::kLaterDays, kNobody, kNobody, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The last argument is the BBS's number in the league, which is stamped on the entries.
    const DailyBuild build = BuildDailyScoreFile(c.scores, c.today, 7);
    EXPECT_EQ(build.Phase, c.phase);
    EXPECT_EQ(build.File.AllTime, c.all_time);
    EXPECT_EQ(build.File.LastMonth, c.last_month);
    if (c.entries) {
      EXPECT_EQ(build.File.Date, c.today);
      EXPECT_EQ(build.File.Entries[0].Name, "ANN");
      EXPECT_EQ(build.File.Entries[0].LeagueNumber, 7);
    } else {
      EXPECT_EQ(build.File.Date, "");
      for (const LeagueEntry& entry : build.File.Entries) EXPECT_EQ(entry, LeagueEntry{});
    }
  }
}

TEST(DailyScoreFile, UsedSlotsBecomeEntriesAndEmptyOnesStayZero) {
  // The name decides whether a slot is used, not the money: the nameless 800 is dropped, while CY
  // travels with -50.
  HighScoreRecord scores = Scores("03/01/96", {Slot("ANN", 900, "03/11/96"), Slot("", 800),
                                               Slot("CY", -50)});
  scores.Table[0].DaysPlayed = 4;
  scores.Table[0].GamesPlayed = 11;
  // Slots 4 to 10 are the door's "ZZZ" marker with eight blanks as date.
  const DailyScoreFile file = BuildDailyScoreFile(scores, "03/12/96", 12).File;

  LeagueEntry ann{12, "ANN", "03/11/96", 4, 11, 900};
  EXPECT_EQ(file.Entries[0], ann);
  EXPECT_EQ(file.Entries[1], LeagueEntry{}) << "a slot with no name is empty";
  // The gap stays where it is. CY remains in the third place and does not move up.
  EXPECT_EQ(file.Entries[2].Name, "CY");
  EXPECT_EQ(file.Entries[2].Score, -50);
  const std::vector<uint8_t> bytes = Encode(file);
  // The entries are the last part of the encoded file, so their start is the file size less ten
  // entries. Skipping three more leads to the fourth, the first that came from a marker slot.
  const size_t entries_start = kDailyScoreFileSize - kDailyEntries * kLeagueEntrySize;
  for (size_t i = entries_start + 3 * kLeagueEntrySize; i < bytes.size(); ++i) {
    // Raw bytes are compared because a leftover "ZZZ" or blank date from the door's marker would
    // have to show up here.
    ASSERT_EQ(bytes[i], 0) << "byte " << i << " of entries 4-10";
  }
}

TEST(TransferArchive, NamedAfterTheAddress) {
  // The separators are dropped and the digits cut to eight characters, the length of a DOS file
  // name: 21:4000/1234 gives 2140001234 and then 21400012.
  struct Case {
    const char* address;
    const char* name;
  } cases[] = {
      {"1:234/567", "1234567.VO"},
      {"2:250/1.5", "225015.VO"},
      {"21:4000/1234", "21400012.VO"},
      {"1:2/3", "123.VO"},
  };
  for (const Case& c : cases) EXPECT_EQ(TransferArchiveName(c.address, "VO"), c.name) << c.address;
}

TEST(LeagueDates, MonthAndDayFromTheirCharacters) {
  EXPECT_EQ(MonthOf("07/03/96"), "07");
  EXPECT_EQ(MonthOf(""), "");
  EXPECT_EQ(DayOf("07/03/96"), 3);
  // A day that can't be read counts as 0, and 0 is not early in the month, so a broken date
  // doesn't let high scorers through.
  EXPECT_EQ(DayOf("07/xx/96"), 0);
  EXPECT_EQ(DayOf("07"), 0);
  EXPECT_TRUE(IsEarlyInMonth("07/01/96"));
  EXPECT_TRUE(IsEarlyInMonth("07/05/96"));
  EXPECT_FALSE(IsEarlyInMonth("07/06/96"));
  EXPECT_FALSE(IsEarlyInMonth("07/00/96"));
  EXPECT_EQ(HourMinuteText(DateTime{1996, 7, 3, 9, 5, 0}), "09:05");
}

TEST(LeagueScoreFileStart, NoOneWithNothing) {
  const LeagueScoreFile league = NewLeagueScoreFile("03/03/96", "01:30");
  EXPECT_EQ(league.Date, "03/03/96");
  EXPECT_EQ(league.Time, "01:30");
  EXPECT_EQ(league.AllTime, (HighScorer{"NO ONE", 0}));
  EXPECT_EQ(league.LastMonth, (HighScorer{"NO ONE", 0}));
  EXPECT_EQ(league.IntegritySum, 0);
  // The months are compared, not the days passed: one day after 31 March starts a new month, while
  // the 28 days before it do not.
  EXPECT_TRUE(IsNewLeagueMonth(league, "04/01/96"));
  EXPECT_FALSE(IsNewLeagueMonth(league, "03/31/96"));
}

TEST(LeagueMonthEnd, EntryOneClosesTheMonth) {
  // Entry 1 always competes for the all-time best, but it becomes last month's winner only if it
  // isn't the "ZZZ" marker. ANN with 300 against CHAMP's 500 changes last month alone.
  struct Case {
    const char* label;
    LeagueEntry first;
    HighScorer all_time, last_month;
  } cases[] = {
      {"a new best", Entry(2, "ANN", 900), {"ANN", 900}, {"ANN", 900}},
      {"below the best", Entry(2, "ANN", 300), {"CHAMP", 500}, {"ANN", 300}},
      {"ZZZ at 0 leaves both", Entry(2, "ZZZ", 0), {"CHAMP", 500}, {"JUNE", 200}},
      // The marker names nobody, yet its score still counts against the best.
      {"ZZZ above the best", Entry(2, "ZZZ", 600), {"ZZZ", 600}, {"JUNE", 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LeagueScoreFile league = NewLeagueScoreFile("06/30/96", "23:00");
    league.AllTime = {"CHAMP", 500};
    league.LastMonth = {"JUNE", 200};
    league.Entries[0] = c.first;
    // The second place must not affect either high scorer, and it has to be cleared with the rest.
    league.Entries[1] = Entry(3, "BOB", 100);
    EndLeagueMonth(league);
    EXPECT_EQ(league.AllTime, c.all_time);
    EXPECT_EQ(league.LastMonth, c.last_month);
    for (const LeagueEntry& entry : league.Entries) EXPECT_EQ(entry, LeagueEntry{});
    // Closing the month leaves the date alone; Publish sets it later together with the new table.
    EXPECT_EQ(league.Date, "06/30/96");
  }
}

// The exchange procedure on a small list, traced by hand: equal scores that
// start side by side come out the other way round.
TEST(ExchangeSort, EqualScoresInTheProcedureOrder) {
  std::vector<LeagueEntry> list = {Entry(1, "A", 5), Entry(1, "B", 5), Entry(1, "C", 7),
                                   Entry(1, "D", -1)};
  ExchangeSortByScore(list);
  std::string order;
  for (const LeagueEntry& entry : list) order += entry.Name;
  // C leads with 7 and D ends with -1, but B comes before A although both have 5. A stable sort
  // would give CABD and so change the ranking.
  EXPECT_EQ(order, "CBAD");
}

// The names of the first `count` places.
std::string Order(const WorkingList& list, int count) {
  std::string order;
  for (int i = 0; i < count; ++i) order += (i ? " " : "") + list[i].Name;
  return order;
}

TEST(LeagueCompilation, RanksEveryPlaceEmptyOnesAsZero) {
  // Orders traced by hand through the 500 x 500 exchanges: the order of the
  // equal scores X, Y and Z depends on everything else in the list.
  struct Case {
    const char* label;
    std::vector<LeagueEntry> bbs1, bbs3;
    const char* top;
  } cases[] = {
      {"two equal side by side", {Entry(1, "X", 100), Entry(1, "Y", 100)}, {}, "Y X"},
      {"equal scores in two files with others about",
       {Entry(1, "X", 100), Entry(1, "Y", 100), Entry(1, "NEG", -5)},
       {Entry(3, "Z", 100), Entry(3, "ZERO", 0), Entry(3, "W", 250)}, "W X Z Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LeagueScoreFile league = NewLeagueScoreFile("03/01/96", "00:00");
    LeagueCompilation compile;
    ASSERT_TRUE(compile.Add(Daily(c.bbs1), "03/12/96", league));
    ASSERT_TRUE(compile.Add(Daily(c.bbs3), "03/12/96", league));
    // Each file takes ten places whatever it holds, so two files make 20, even when the second is
    // blank. Those blank places take part in the exchanges and influence the order of equal
    // scores.
    EXPECT_EQ(compile.Used(), 20);
    compile.Sort();
    const WorkingList& list = compile.List();
    const std::string_view names(c.top);
    // The number of names is the number of blanks plus one: "W X Z Y" has three blanks and so four
    // places to compare.
    const int top = static_cast<int>(std::count(names.begin(), names.end(), ' ')) + 1;
    EXPECT_EQ(Order(list, top), c.top);
    if (c.bbs3.empty()) continue;
    // A used entry at 0 ranks among the empty ones; a negative score behind
    // every empty place, at the very end.
    EXPECT_EQ(list[10].Name, "ZERO");
    // Blank places count as 0, so -5 sinks below them to the last slot of the working list, far
    // outside the published hundred.
    EXPECT_EQ(list[kWorkingSlots - 1].Name, "NEG");
    for (int i = top; i < kWorkingSlots - 1; ++i) {
      if (i != 10) {
        ASSERT_TRUE(IsEmptyEntry(list[i])) << i;
      }
    }
    compile.Publish(league, "03/12/96", "02:15");
    EXPECT_EQ(league.Date, "03/12/96");
    EXPECT_EQ(league.Time, "02:15");
    EXPECT_EQ(league.Entries[3].Name, "Y");
    // Publish copies the places as they stand, blanks included, so ZERO keeps its place behind the
    // blank ones instead of moving up to fifth.
    EXPECT_EQ(league.Entries[10].Name, "ZERO");
    EXPECT_TRUE(IntegrityOk(league));
  }
}

TEST(LeagueCompilation, OnlyTheBestHundredArePublished) {
  LeagueScoreFile league = NewLeagueScoreFile("03/01/96", "00:00");
  LeagueCompilation compile;
  // Eleven BBSs of ten players: 110 scores, 1 to 110.
  for (int16_t bbs = 1; bbs <= 11; ++bbs) {
    std::vector<LeagueEntry> players;
    for (int k = 0; k < 10; ++k) {
      // BBS 1 gets 1 to 10, BBS 2 gets 11 to 20, and so on to 110. The best scores are added last,
      // so the order of adding can't pass for a ranking.
      const int score = (bbs - 1) * 10 + k + 1;
      players.push_back(Entry(bbs, "P" + std::to_string(score), score));
    }
    ASSERT_TRUE(compile.Add(Daily(players), "03/12/96", league));
  }
  compile.Sort();
  compile.Publish(league, "03/12/96", "02:15");
  // Place 1 has 110 and place 100 has 11, so the ten scores of BBS 1 drop out.
  for (int j = 0; j < kLeagueEntries; ++j) ASSERT_EQ(league.Entries[j].Score, 110 - j) << j;
  EXPECT_EQ(league.IntegritySum, LeagueIntegritySum(league.Entries));
  const std::optional<LeagueScoreFile> read = DecodeLeagueScoreFile(Encode(league));
  ASSERT_TRUE(read);
  EXPECT_TRUE(IntegrityOk(*read));
}

TEST(LeagueCompilation, AShrunkLeagueLeavesTheRestEmpty) {
  LeagueScoreFile league = NewLeagueScoreFile("03/01/96", "00:00");
  // These 40 old entries, from 1000 down to 961, would all beat ANN and BOB if Publish merged
  // instead of replacing the table.
  for (int j = 0; j < 40; ++j) league.Entries[j] = Entry(2, "OLD" + std::to_string(j), 1000 - j);
  LeagueCompilation compile;
  ASSERT_TRUE(compile.Add(Daily({Entry(1, "ANN", 50), Entry(1, "BOB", 40)}), "03/12/96", league));
  compile.Sort();
  compile.Publish(league, "03/12/96", "02:15");
  EXPECT_EQ(league.Entries[0].Name, "ANN");
  EXPECT_EQ(league.Entries[1].Name, "BOB");
  for (int j = 2; j < kLeagueEntries; ++j) ASSERT_EQ(league.Entries[j], LeagueEntry{}) << j;
  EXPECT_TRUE(IntegrityOk(*DecodeLeagueScoreFile(Encode(league))));
}

TEST(LeagueCompilation, HighScorersTravelOnlyOnDaysOneToFive) {
  struct Case {
    const char* today;
    HighScorer all_time, last_month;
  } cases[] = {
      {"03/03/96", {"NEW BEST", 5000}, {"FEB STAR", 900}},
      {"03/06/96", {"CHAMP", 4000}, {"LEAGUE FEB", 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.today);
    LeagueScoreFile league = NewLeagueScoreFile("03/01/96", "00:00");
    league.AllTime = {"CHAMP", 4000};
    league.LastMonth = {"LEAGUE FEB", 600};
    LeagueCompilation compile;
    // A node above the league on both, another below it on both.
    compile.Add(Daily({}, {"NEW BEST", 5000}, {"FEB STAR", 900}), c.today, league);
    // The lower pair comes second, so a rule that simply kept the last file's values would fail on
    // 3 March. On 6 March even the higher pair is ignored.
    compile.Add(Daily({}, {"SMALL", 100}, {"SMALLER", 50}), c.today, league);
    EXPECT_EQ(league.AllTime, c.all_time);
    EXPECT_EQ(league.LastMonth, c.last_month);
  }
}

TEST(LeagueCompilation, AFullListTakesNoMoreFiles) {
  LeagueScoreFile league = NewLeagueScoreFile("03/01/96", "00:00");
  LeagueCompilation compile;
  // Fifty files of ten places fill the 500 slots exactly, although none of them names a player.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(compile.Add(Daily({}), "03/12/96", league));
  EXPECT_FALSE(compile.Add(Daily({Entry(51, "LATE", 1)}), "03/12/96", league));
  // The refused file must leave no partial trace: the count stays at the limit.
  EXPECT_EQ(compile.Used(), kWorkingSlots);
}

}  // namespace
}  // namespace vek
