// The setup program's steps: the game form and VEKOIL.CFG, then, for a BBS
// in a league, the league form, VOIBBS.CFG and the league's directories.
// The screens are behind SetupScreens so the steps run the same on the
// sysop's terminal and in a test.
#pragma once

#include <string>
#include <vector>

#include "platform/process/clock.h"

#include "setup/setup_files.h"

namespace vek {

class SetupScreens {
 public:
  virtual ~SetupScreens() = default;
  // The full-screen title behind the forms.
  virtual void ShowTitle() = 0;
  // Lets the sysop edit the form: true when it was saved (F10), false when
  // it was left (ESC, or the keyboard is gone). The values are changed only
  // on a save.
  virtual bool EditGameForm(GameSettings& settings) = 0;
  virtual bool EditLeagueForm(LeagueSettings& settings) = 0;
  // "Create InterBBS Config Files Now ?", preset to N.
  virtual bool AskCreateLeagueFiles() = 0;
  // The closing text, then `notes` (what is left for the sysop to do).
  virtual void ShowClosingText(const std::vector<std::string>& notes) = 0;
};

// Runs setup in `dir` (the current directory, in full: the default paths
// are written out from it). A configuration file that cannot be read or
// written ends the program with a run-time error, writing nothing more.
// Once it has written a configuration file, VEKOIL.HLP is copied into
// `dir` from the first of `help_sources` found, unless `dir` holds one;
// the league step also writes an empty VOIBBS.DAT dated by `clock` unless
// there is one.
void RunSetup(SetupScreens& screens, const std::string& dir,
              const std::vector<std::string>& help_sources = {}, Clock& clock = SystemClock());

}  // namespace vek
