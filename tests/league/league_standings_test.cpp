#include "league/league_standings.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

LeagueEntry Player(int16_t bbs, const char* name, int32_t score) {
  LeagueEntry e;
  e.LeagueNumber = bbs;
  e.Name = name;
  e.LastPlayed = "07/12/26";
  e.Score = score;
  return e;
}

std::vector<BbsListEntry> List(int bbss) {
  std::vector<BbsListEntry> list{BbsListHeader()};
  for (int i = 1; i <= bbss; ++i)
    list.push_back({static_cast<int16_t>(i), "BBS " + std::to_string(i), "", "", ""});
  return list;
}

// Places are positions in the file: empty slots and "ZZZ" leave gaps, and a
// number the list does not hold has no BBS (and no part in the totals).
TEST(LeagueStandings, PlacesAreFilePositionsWithTheirBbs) {
  LeagueScoreFile scores;
  scores.Entries[0] = Player(2, "ANN", 900);
  scores.Entries[1] = Player(1, "ZZZ", 800);
  scores.Entries[3] = Player(1, "BOB", 700);
  scores.Entries[4] = Player(3, "CY", 600);  // BBS 3: not in a list of two
  scores.Entries[99] = Player(2, "DEE", 5);
  const std::vector<BbsListEntry> list = List(2);

  const std::vector<RankedPlayer> players = LeagueStandings(scores, list);
  ASSERT_EQ(players.size(), 4u);
  const int places[] = {1, 4, 5, 100};
  const char* bbs[] = {"BBS 2", "BBS 1", nullptr, "BBS 2"};
  for (size_t i = 0; i < players.size(); ++i) {
    EXPECT_EQ(players[i].Place, places[i]);
    EXPECT_EQ(players[i].Entry, &scores.Entries[places[i] - 1]);
    if (bbs[i] == nullptr) {
      EXPECT_EQ(players[i].Bbs, nullptr);
    } else {
      ASSERT_NE(players[i].Bbs, nullptr);
      EXPECT_EQ(players[i].Bbs->Name, bbs[i]);
    }
  }
  EXPECT_EQ(BbsScoreTotals(players, list), (std::vector<int64_t>{0, 700, 905}));
}

TEST(LeagueStandings, TotalsPassThirtyTwoBits) {
  LeagueScoreFile scores;
  for (int i = 0; i < 3; ++i) scores.Entries[i] = Player(1, "RICH", 2'000'000'000);
  const std::vector<BbsListEntry> list = List(1);
  EXPECT_EQ(BbsScoreTotals(LeagueStandings(scores, list), list)[1], 6'000'000'000LL);
}

}  // namespace
}  // namespace vek
