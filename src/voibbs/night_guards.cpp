/*
 * Wraps a job's file write: SetPlantedLinkAside comes before it and CheckWrite directly after it,
 * and both end the run on what they can't put right.
 */
#include "voibbs/night_guards.h"

#include "platform/guards/link_guard.h"
#include "platform/process/program_end.h"
#include "transport/mail_output.h"

namespace vek {

void SetPlantedLinkAside(LeagueUtility& u, const std::string& path) {
  const LinkAside aside = SetLinkAside(path);
  if (!aside.was_link) return;
  if (!aside.kept_as.empty()) {
    u.WriteLeagueLog(LinkSetAsideLine(path, aside.kept_as));
    return;
  }
  u.LeagueErrorBox(path + " is a symbolic link, not a file, and could not be set aside (DOS error " +
                       std::to_string(aside.error) + ")!!!",
                   true);
}

std::string OutOfRoomLine(const std::string& what) { return OutOfRoomText(what); }

// Call this before any other write, since LastWriteFailedForRoom takes no argument and tells only
// of the latest one.
void CheckWrite(LeagueUtility& u, int err, const std::string& what) {
  if (err == 0) return;
  if (LastWriteFailedForRoom()) u.LeagueErrorBox(OutOfRoomLine(what), true);
  CheckIo(err);
}

}  // namespace vek
