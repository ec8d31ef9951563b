// The check's items for what keeps a league's members apart and its jobs
// going: MASTIBBS.DAT's numbers and names, its size against the 50 BBSs the
// league file ranks, a job holding the lock now (and whether it is
// stopped), and working directories shared with another BBS.
#pragma once

#include <string>
#include <vector>

#include "voibbs/check_line.h"
#include "voibbs/league_config.h"

namespace vek {

// `config` as read (directories without their separators added),
// `program_dir` ending with "/".
std::vector<CheckLine> CheckLeagueGuards(const LeagueConfig& config, const std::string& program_dir);

}  // namespace vek
