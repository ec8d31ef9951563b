// The league's daily work, run from the command line (DAILY, INCOMING,
// DAILYHOST) or from the menu's Process entries.
#pragma once

#include "voibbs/league_utility.h"

namespace vek {

// A node's daily score file, packed and sent to its hub; `show` draws the
// job's screens.
void NodeDaily(LeagueUtility& utility, bool show);
// The league score file from the hub's mail, moved into place.
void Incoming(LeagueUtility& utility);
// The host's compilation of every node's scores, sent to every downlink.
void HostDaily(LeagueUtility& utility);

}  // namespace vek
