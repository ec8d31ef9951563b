// DAILY: the BBS's daily score file from the door's HISCORE.DAT, and on a
// node its trip to the hub.
#include <string>

#include "league/league_files.h"
#include "platform/process/program_end.h"
#include "text/format.h"
#include "transport/league_mail.h"
#include "voibbs/bbs_list_faults.h"
#include "voibbs/error_screen.h"
#include "voibbs/job_mail.h"
#include "voibbs/job_screen.h"
#include "voibbs/jobs.h"
#include "voibbs/league_compile.h"
#include "voibbs/night_files.h"
#include "voibbs/night_guards.h"

namespace vek {
namespace {

constexpr std::string_view kHighScoreMissing = "High Score File HISCORE.DAT not found!";
constexpr std::string_view kHighScoreShort = "High Score File HISCORE.DAT is damaged!";

// The BBS's league number by its configured name; 0 (after the lookup's
// error boxes, the last one fatal with `fatal`) when the list does not name it.
int16_t OwnNumber(LeagueUtility& u, bool fatal) {
  const OwnLeagueNumber own =
      FindOwnLeagueNumberInFile(u.ProgramDir() + kBbsListFileName, u.Config().BbsName);
  CheckIo(own.DosError);
  for (size_t i = 0; i < own.Messages.size(); ++i)
    u.LeagueErrorBox(own.Messages[i], fatal && i + 1 == own.Messages.size());
  const int16_t number = NumberOfText(own.Number);
  if (own.Number != "0" && number < 1) {
    // A daily score file is named by the number: one below 1 names none.
    u.LeagueErrorBox(std::string(kBbsListFileName) + " gives this BBS the number " + own.Number +
                         ": numbers below 1 are refused!!!",
                     fatal);
    return 0;
  }
  return number;
}

// Packs OUTFILES into the archive named after this BBS's address and sends
// it to the hub, the outgoing files deleted once packed. Gives the archive's name.
std::string SendToHub(LeagueUtility& u) {
  ChildOutputWindow window(u, ChildOutputWindow::kSendingTop);
  const MailContext mail = JobMailContext(u, &window);
  const std::string archive = TransferArchiveName(u.Config().OwnAddress, "VO");
  SendLeagueFiles(mail, archive, true, u.Config().Crash(), u.Config().HubAddress);
  return archive;
}

int UsedEntries(const DailyScoreFile& file) {
  int used = 0;
  for (const LeagueEntry& entry : file.Entries) used += IsEmptyEntry(entry) ? 0 : 1;
  return used;
}

}  // namespace

void NodeDaily(LeagueUtility& u, bool show, bool unlisted_fatal) {
  OperationScope op(operation::kNodeDaily);
  JobScreen screen(u, show);
  const bool host = u.Config().IsHost();
  CheckBbsListWhole(u);
  CheckBbsListUnique(u);
  screen.Box("[ Daily Node Maintenance ]");
  screen.Line(5, "Performing Daily Node Maintenance....Please Wait.");

  const int16_t number = OwnNumber(u, unlisted_fatal);
  if (number == 0) return;

  op.Step(1);
  HighScoreRecord scores;
  switch (ReadHighScoreFile(u.ProgramDir() + kHighScoreFileName, scores)) {
    case HighScoreRead::kOk: break;
    case HighScoreRead::kMissing: u.WriteLeagueLog(kHighScoreMissing, true); break;
    case HighScoreRead::kShort: u.WriteLeagueLog(kHighScoreShort, true); break;
  }

  screen.Line(6, "Checking for Monthly Maintenance....Please Wait.");
  const DailyBuild build = BuildDailyScoreFile(scores, DateText(u.GetClock()), number);
  if (build.Phase == DailyPhase::kNewMonth) {
    screen.Line(7, "Performing Monthly Maintenance.....");
    u.WriteLeagueLog("Performing NODE monthly maintenance");
  }
  if (build.Phase != DailyPhase::kLaterDays) screen.Line(8, "All Done With Monthly Maintenance!!!");

  op.Step(2);
  const std::string dir =
      LeagueDirPath(u, host ? u.Config().InfilesDir : u.Config().OutfilesDir);
  const std::string daily_path = dir + DailyScoreFileName(number);
  SetPlantedLinkAside(u, daily_path);
  CheckWrite(u, WriteDailyScoreFile(daily_path, build.File, FollowLinks::kNo), daily_path);
  // What the night's record needs to show: the file, its players, where it went.
  std::string done = "Daily score file " + daily_path + " written with " +
                     Counted(static_cast<size_t>(UsedEntries(build.File)), "player", "players");

  if (!host) {
    op.Step(3);
    u.WriteLeagueLog("Sending Netmail message to hub");
    screen.Line(9, "Sending Netmail Message to Hub....Please Wait.");
    const std::string archive = SendToHub(u);
    done += ", sent to the hub " + u.Config().HubAddress + " as " +
            LeagueDirPath(u, u.Config().OutzipDir) + archive;
  } else {
    done += " (the host's own: nothing to send)";
  }
  u.WriteLeagueLog(done);
  screen.Line(14, "All done with daily node maintenance!");
  screen.PressAnyKey();
}

}  // namespace vek
