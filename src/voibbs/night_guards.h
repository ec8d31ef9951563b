// What the league's jobs do before and after each file they write: a
// symbolic link planted under the file's name is logged and set aside
// (never written through), and a write that fails for want of room (a full
// disk, a quota or a file-size limit) ends the run as such, logged, with
// what it was to replace left where it was for the next night.
#pragma once

#include <string>

#include "voibbs/league_utility.h"

namespace vek {

// Sets a symbolic link under `path` aside and logs it (LinkSetAsideLine); a link that cannot
// be moved ends the run (fatal). Nothing happens for any other entry.
void SetPlantedLinkAside(LeagueUtility& utility, const std::string& path);

// The line logged for a write that found no room.
std::string OutOfRoomLine(const std::string& what);

// After a write of `what` that gave `err` (0 or a DOS error number): one
// that failed for room is fatal with OutOfRoomLine, any other failure a
// run-time error.
void CheckWrite(LeagueUtility& utility, int err, const std::string& what);

}  // namespace vek
