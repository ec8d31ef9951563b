/*
 * Gives the player-file code its voice on the caller's screen and decides whether a game may
 * begin. The host methods pass a fatal fault to the error box and draw the two maintenance
 * messages on one screen: the first clears it, the second adds a line below. The play check turns
 * the record's allowance into a question, a log entry or the play-limit screen, which ends the
 * program with exit code 2.
 */
#include "screens/record_screens.h"

#include <string>

#include "platform/process/program_end.h"
#include "text/format.h"

namespace vek {

void RecordScreens::FatalError(std::string_view message) { widgets_.FatalErrorBox(message); }

void RecordScreens::MonthlyMaintenanceBegins() {
  widgets_.ScreenColor(15, 0);
  widgets_.GetDoor().DoorClearScreen();
  widgets_.WriteAt(1, 3, 14, 0,
                   PadCentre("Performing Monthly Maintenance Activities... Please wait.", 79, ' '));
}

void RecordScreens::MonthlyMaintenanceDone() {
  widgets_.WriteAt(1, 5, 14, 0, PadCentre("All Done With Monthly Maintenance!!!", 79, ' '));
}

bool MayPlay(Widgets& widgets, const PlayerFile& players, const GameConfig& config,
             const PlayContext& context) {
  switch (players.Allowance()) {
    case PlayAllowance::kFirstGameOfDay:
      return true;
    case PlayAllowance::kAnotherGame:
      // Blanks columns 2 to 78, so that nothing left on the row shows beside the question or the
      // Yes or No written after it.
      widgets.WriteAt(2, 23, 15, 0, std::string(77, ' '));
      return widgets.AskYesNo(PadLeft("Would You Like To Play Another Game?", 45, ' '), 2, 23, 6,
                              0, 15, 0);
    case PlayAllowance::kMakeUpDaysOnly: {
      Door& door = widgets.GetDoor();
      WriteActivityLog(door.GetClock(), config.PlayLogEnabled, true, context.LogFileName,
                       "User " + ProperCase(door.Session().UserName) +
                           " has used up all plays for today");
      return false;
    }
    case PlayAllowance::kNothingLeft:
      break;
  }
  // kNothingLeft leaves the switch and comes here. ShowPlayLimit does not return, so no return
  // value is needed after it.
  ShowPlayLimit(widgets, config);
}

void ShowPlayLimit(Widgets& widgets, const GameConfig& config) {
  Door& door = widgets.GetDoor();
  widgets.ScreenColor(15, 0);
  door.DoorClearScreen();
  door.DoorBeep();
  widgets.WriteAt(1, 3, 15, 0,
                  PadCentre("You can only play " + config.GamesPerDay + " games per day", 79,
                            ' '));
  widgets.WriteAt(1, 4, 15, 0,
                  PadCentre("and play " + IntToText(config.TotalExtraDays) +
                                " extra days after the " + IntToText(config.ExtraStartDay) +
                                OrdinalSuffix(config.ExtraStartDay) + " of the month",
                            79, ' '));
  widgets.WriteAt(1, 5, 15, 0, PadCentre("Please try again tomorrow...", 79, ' '));
  widgets.WriteAt(1, 7, 14, 0, PadCentre("Returning you to " + widgets.BbsName(), 79, ' '));
  widgets.ScreenGoto(1, 13);
  door.WaitMs(1000);
  EndProgram(2);
}

}  // namespace vek
