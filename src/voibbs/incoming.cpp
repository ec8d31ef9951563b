// INCOMING: the league mail that has arrived is taken and unpacked; on a
// node the hub's VOIBBS.DAT then replaces the door's.
#include <string>

#include "league/league_files.h"
#include "platform/guards/link_guard.h"
#include "text/format.h"
#include "transport/league_mail.h"
#include "voibbs/error_screen.h"
#include "voibbs/job_mail.h"
#include "voibbs/job_screen.h"
#include "voibbs/jobs.h"
#include "voibbs/night_files.h"
#include "voibbs/night_guards.h"

namespace vek {

void Incoming(LeagueUtility& u) {
  OperationScope op(operation::kIncoming);
  JobScreen screen(u, true);
  CheckBbsListWhole(u);
  screen.Box("[ Process Daily Incoming Files ]");
  screen.Line(7, "Getting Incoming Files....Please Wait.");
  u.WriteLeagueLog("Getting Incoming Files....");
  {
    ChildOutputWindow window(u, ChildOutputWindow::kTop, false);
    const MailContext mail = JobMailContext(u, &window);
    std::vector<std::string> taken;
    const bool found = ScanLeagueMail(mail, "VO", &taken);
    const std::string done = "Incoming: " + TakenText(taken);
    if (u.Config().IsHost()) {
      u.WriteLeagueLog(done);
      return;
    }
    const std::string source = LeagueDirPath(u, u.Config().InfilesDir) + kLeagueScoreFileName;
    // A VOIBBS.DAT already unpacked is the hub's, taken by a run that was
    // killed before it moved the file: it is moved now.
    const bool present = NamedFilePresent(source);
    if (!found && !present) {
      u.WriteLeagueLog(done + "; VOIBBS.DAT kept");
      return;
    }

    op.Step(1);
    const std::string target = u.ProgramDir() + kLeagueScoreFileName;
    // Shown and logged as it is: a path in capitals names no file here.
    const std::string& shown_source = source;
    const std::string to_dir = " to " + u.ProgramDir() + " Directory...";
    int result = 2;
    bool replaced = false;
    if (present) {
      if (const std::string fault = ScoreFileFault(source); !fault.empty()) {
        // Only a whole league score file replaces the door's.
        const SetAsideResult kept =
            SetAsideDamaged(source, [](const std::string&) { return true; });
        const std::string line = "Received " + shown_source + " " + fault + ": kept as " +
                                 (kept.outcome == SetAside::kMoved ? kept.kept_as : source) +
                                 ", the old one stays";
        window.Write(line + "\r\n");
        u.WriteLeagueLog(line);
        result = 0;
      } else {
        window.Write("Moving " + shown_source + to_dir + "\r\n");
        SetPlantedLinkAside(u, target);
        result = MoveFileIntoPlace(source, target);
        // The received file stays in INFILES for the next run.
        if (result != 0 && LastWriteFailedForRoom()) u.LeagueErrorBox(OutOfRoomLine(target), true);
        replaced = result == 0;
      }
    } else {
      window.Write(shown_source + " doesn't exist!\r\n");
    }
    if (result != 0) {
      u.Beep();
      const std::string error = "Error in Moving " + shown_source + to_dir;
      const std::string manual =
          "You will need to move the file manually in order for it to be used...";
      window.Write(error + "\r\n" + manual + "\r\n");
      u.WriteLeagueLog(error);
      u.WriteLeagueLog(manual);
    }
    u.WriteLeagueLog(done + (replaced ? "; VOIBBS.DAT replaced" : "; VOIBBS.DAT kept"));
  }
  screen.PressAnyKey(ui::Attr(color::kLightGrey, color::kBlack));
}

}  // namespace vek
