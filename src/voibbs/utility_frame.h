// The league utility's frame: start-up (configuration, directory checks,
// main screen, the BBS list), the command of the command line or the menu,
// and the exit code of every end, the run-time error screen included.
#pragma once

#include <string>
#include <vector>

#include "voibbs/league_utility.h"

namespace vek {

// The usage text, line by line.
const std::vector<std::string>& UsageLines();

// Runs the utility with its command line (the parameters after the
// program's name) and gives the exit code: 0, 1 for an unknown command, 2
// after a fatal error, the error number after a run-time error. The
// utility's program directory is the current directory when it starts.
struct LeagueRunEnd {
  int code = 0;
  bool runtime_error = false;  // the error screen is on the display
};
LeagueRunEnd RunLeagueUtility(LeagueUtility& utility, const std::vector<std::string>& params);

}  // namespace vek
