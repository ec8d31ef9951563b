// The league's daily work, run from the command line (DAILY, INCOMING,
// DAILYHOST) or from the menu's Process entries.
#pragma once

#include "voibbs/league_utility.h"

namespace vek {

// A node's daily score file, packed and sent to its hub; `show` draws the
// job's screens. With `unlisted_fatal` (DAILY of the command line), a BBS
// name the list does not hold ends the run as a fatal error: nothing was
// written or sent, and a scheduler must see that as a failure.
void NodeDaily(LeagueUtility& utility, bool show, bool unlisted_fatal = false);
// The league score file from the hub's mail, moved into place.
void Incoming(LeagueUtility& utility);
// The host's compilation of every node's scores, sent to every downlink.
void HostDaily(LeagueUtility& utility);

}  // namespace vek
