// Stand-ins for the daily jobs until they are built: each only logs.
#include "voibbs/jobs.h"

namespace vek {

void NodeDaily(LeagueUtility& utility, bool) { utility.WriteLeagueLog("DAILY is not built yet"); }

void Incoming(LeagueUtility& utility) { utility.WriteLeagueLog("INCOMING is not built yet"); }

void HostDaily(LeagueUtility& utility) { utility.WriteLeagueLog("DAILYHOST is not built yet"); }

}  // namespace vek
