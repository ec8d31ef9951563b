// What in MASTIBBS.DAT would number the league wrongly: a league number
// given by two records (both BBSs would send one daily score file, and the
// host would take only one of them), one BBS name in two records (DAILY
// finds the first only), and more BBSs than the league file ranks.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "league/league_files.h"

namespace vek {

// One line per fault of records 1 on of `list` (record 0 is the header):
// duplicate numbers, then duplicate names. None for a sound list.
std::vector<std::string> DuplicateBbsFaults(std::span<const BbsListEntry> list);

// The line for a list of more than 50 BBSs; "" for one that fits.
std::string TooManyBbsFault(int32_t bbs_count);

// DAILY and DAILYHOST refuse a list with a duplicate number or name before
// anything is written or sent (fatal, exit code 2).
void CheckBbsListUnique(class LeagueUtility& utility);

}  // namespace vek
