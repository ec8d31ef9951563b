// The nightly jobs' entries in the night's record (night_state.h): DAILY
// opens a node's night, every job notes the archives it takes, INCOMING
// closes a node's night and DAILYHOST the host's. A record that cannot be
// written is logged; the job goes on.
#pragma once

#include "transport/mail_context.h"
#include "voibbs/league_utility.h"

namespace vek {

void OpenNodeNight(LeagueUtility& utility);
void OpenHostNight(LeagueUtility& utility);
// The hook for MailContext::on_taken.
void NoteTaken(LeagueUtility& utility, const std::string& message_path,
               const std::string& archive, const std::string& sender);
void CloseNodeNight(LeagueUtility& utility);
// Logs each BBS that has sent nothing for kNightsMissingToReport nights or more.
void CloseHostNight(LeagueUtility& utility);

}  // namespace vek
