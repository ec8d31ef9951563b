// League mail as the utility's jobs run it: the transport's context filled
// from VOIBBS.CFG, the utility's log and the child-output window.
#pragma once

#include <string>
#include <vector>

#include "transport/mail_context.h"
#include "voibbs/league_utility.h"

namespace vek {

// The configured values and the log; with `window`, the transport's lines
// and the packers' output go there.
MailContext JobMailContext(LeagueUtility& utility, ChildOutputWindow* window = nullptr);

// A league directory of VOIBBS.CFG (lines 6 to 9) as a path: under the
// program directory unless it is absolute.
std::string LeagueDirPath(LeagueUtility& utility, const std::string& dir);

// "1 player", "2 players": a count and its noun for the job's line in the log.
std::string Counted(size_t count, const std::string& one, const std::string& many);

// For the job's line in the log: "2 league archives taken (A.VO, B.VO)",
// or "no league mail taken".
std::string TakenText(const std::vector<std::string>& taken);

}  // namespace vek
