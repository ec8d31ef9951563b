// INCOMING: the league mail that has arrived is taken and unpacked; on a
// node the hub's VOIBBS.DAT then replaces the door's.
#include <string>

#include "league/league_files.h"
#include "text/format.h"
#include "transport/league_mail.h"
#include "voibbs/error_screen.h"
#include "voibbs/job_mail.h"
#include "voibbs/job_screen.h"
#include "voibbs/jobs.h"
#include "voibbs/night_files.h"

namespace vek {

void Incoming(LeagueUtility& u) {
  OperationScope op(operation::kIncoming);
  JobScreen screen(u, true);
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
    if (!found) {
      u.WriteLeagueLog(done + "; VOIBBS.DAT kept");
      return;
    }

    op.Step(1);
    const std::string source = LeagueDirPath(u, u.Config().InfilesDir) + kLeagueScoreFileName;
    const std::string target = u.ProgramDir() + kLeagueScoreFileName;
    // Shown and logged as it is: a path in capitals names no file here.
    const std::string& shown_source = source;
    const std::string to_dir = " to " + u.ProgramDir() + " Directory...";
    int result = 2;
    if (NamedFilePresent(source)) {
      window.Write("Moving " + shown_source + to_dir + "\r\n");
      result = MoveFileIntoPlace(source, target);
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
    u.WriteLeagueLog(done + (result == 0 ? "; VOIBBS.DAT replaced" : "; VOIBBS.DAT kept"));
  }
  screen.PressAnyKey(ui::Attr(color::kLightGrey, color::kBlack));
}

}  // namespace vek
