/*
 * Joins the used score entries to the BBS list by league number, then sums the joined rows' scores
 * per BBS. Both inputs must outlive the rows, and the totals need the same list.
 */
#include "league/league_standings.h"

namespace vek {

std::vector<RankedPlayer> LeagueStandings(const LeagueScoreFile& scores,
                                          std::span<const BbsListEntry> list) {
  std::vector<RankedPlayer> players;
  const auto records = static_cast<int32_t>(list.size());
  for (int i = 0; i < kLeagueEntries; ++i) {
    const LeagueEntry& entry = scores.Entries[i];
    if (IsEmptyEntry(entry)) continue;
    const BbsListEntry* bbs =
        LeagueNumberInRange(entry.LeagueNumber, records) ? &list[entry.LeagueNumber] : nullptr;
    // Skipped entries still use up a place: with entry 1 empty, entries 0 and 2 get places 1 and
    // 3.
    players.push_back({i + 1, &entry, bbs});
  }
  return players;
}

std::vector<int64_t> BbsScoreTotals(std::span<const RankedPlayer> players,
                                    std::span<const BbsListEntry> list) {
  std::vector<int64_t> totals(list.size(), 0);
  for (const RankedPlayer& player : players) {
    if (player.Bbs != nullptr) totals[player.Entry->LeagueNumber] += player.Entry->Score;
  }
  return totals;
}

}  // namespace vek
