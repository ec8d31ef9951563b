// The league's standings as every screen and page shows them: the used
// entries of VOIBBS.DAT in the host's order, each at its position in the
// file, with the BBS it plays on; and each BBS's total of those scores.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "league/league_files.h"

namespace vek {

// The line shown for a player whose league number names no BBS of the
// list (a BBS added at the host but not yet in this BBS's copy).
inline constexpr std::string_view kBbsNotFoundText = "*** BBS Not Found in Master File";

struct RankedPlayer {
  int Place = 0;                       // 1-100: the entry's position in VOIBBS.DAT
  const LeagueEntry* Entry = nullptr;  // into the score file given
  const BbsListEntry* Bbs = nullptr;   // into the list given; null when not found
};

// The used entries (name neither empty nor "ZZZ") of `scores`, best first,
// each with its BBS from `list` (MASTIBBS.DAT's records, header first).
// The pointers are into `scores` and `list`.
std::vector<RankedPlayer> LeagueStandings(const LeagueScoreFile& scores,
                                          std::span<const BbsListEntry> list);

// The sum of the ranked players' scores of each BBS of `list`: element i
// for BBS i (element 0, the header's, stays 0).
std::vector<int64_t> BbsScoreTotals(std::span<const RankedPlayer> players,
                                    std::span<const BbsListEntry> list);

}  // namespace vek
