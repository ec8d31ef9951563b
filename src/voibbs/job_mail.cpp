/*
 * Adapts the utility to the league mail transport: ConfiguredMailContext supplies the plain
 * values, and the utility's log, clock, output window and intake functions are hooked in on top.
 * The hooks hold references to the utility and the raw window pointer, so both must outlive the
 * returned context. The other functions word log lines and resolve directories.
 */
#include "voibbs/job_mail.h"

#include "transport/league_mail.h"
#include "voibbs/host_intake.h"
#include "voibbs/night_jobs.h"

namespace vek {

MailContext JobMailContext(LeagueUtility& utility, ChildOutputWindow* window) {
  MailContext mail = ConfiguredMailContext(utility.Config(), utility.ProgramDir());
  mail.log_name = kLeagueLogName;
  mail.log = [&utility](const std::string& message, bool fatal) {
    utility.WriteLeagueLog(message, fatal);
  };
  mail.explain = [&utility](const std::string& message) { utility.ExplainFailure(message); };
  if (window != nullptr) {
    mail.show = [window](std::string_view text) { window->Write(text); };
    mail.clear_window = [window] { window->Clear(); };
  }
  mail.clock = &utility.GetClock();
  mail.on_taken = [&utility](const std::string& message, const std::string& archive,
                             const std::string& sender) {
    NoteTaken(utility, message, archive, sender);
  };
  // A node does not get these two callbacks; there the members stay as ConfiguredMailContext left
  // them.
  if (utility.Config().IsHost()) {
    mail.review_unpacked = [&utility](const UnpackedArchive& archive) {
      return ReviewNodeArchive(utility, archive);
    };
    mail.archive_is_senders = [&utility](const std::string& archive, const std::string& sender) {
      return ArchiveIsSenders(utility.ProgramDir(), archive, sender);
    };
  }
  return mail;
}

std::string Counted(size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string TakenText(const std::vector<std::string>& taken) {
  if (taken.empty()) return "no league mail taken";
  std::string text = Counted(taken.size(), "league archive", "league archives") + " taken (";
  // The separator goes before each name except the first, so a single name is listed without a
  // comma.
  for (size_t i = 0; i < taken.size(); ++i) text += (i > 0 ? ", " : "") + taken[i];
  return text + ")";
}

std::string LeagueDirPath(LeagueUtility& utility, const std::string& dir) {
  return InProgramDir(ConfiguredMailContext(utility.Config(), utility.ProgramDir()), dir);
}

}  // namespace vek
