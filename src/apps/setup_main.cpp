// setup, run by the sysop in the door's directory: the game form writes
// VEKOIL.CFG there, and for a BBS in a league the league form writes
// VOIBBS.CFG and the league's working directories are made. At every end
// the terminal gets its own mode back; the closing text stays on it, and a
// run-time error is reported below it with its number as the exit code.

#include <new>
#include <string>

#include "apps/program_help.h"
#include "platform/files.h"
#include "platform/local_text.h"
#include "platform/program_end.h"
#include "platform/signals.h"
#include "setup/setup_files.h"
#include "setup/setup_program.h"
#include "setup/setup_screens.h"
#include "ui/terminal_host.h"

namespace {

// Run-time error numbers for failures nothing foresaw.
constexpr int kHeapOverflow = 203;
constexpr int kGeneralFault = 216;

}  // namespace

int main(int argc, char** argv) {
  using namespace vek;
  if (vek::AnswerHelpOrVersion(argc, argv, "setup", vek::kSetupHelp)) return 0;
  InstallEndSignals();
  // A hang-up, terminate or interrupt ends the program at its next key wait.
  ui::TerminalHost host([] {
    if (EndSignalPending()) EndProgram(0);
  });
  try {
    ConsoleSetupScreens screens(host.GetConsole());
    RunSetup(screens, WorkingDirectory());
    if (host.Shown()) {
      host.FinishShowingScreenAtCursor();
    } else {
      host.Finish();
      for (std::string_view line : ClosingLines()) WriteLocalLine(line);
    }
    return 0;
  } catch (const ProgramEnd& end) {
    host.Finish();
    if (end.IsRuntimeError()) WriteLocalLine(RuntimeErrorLine(end));
    return end.Code();
  } catch (const std::bad_alloc&) {
    host.Finish();
    WriteLocalLine(RuntimeErrorLine(ProgramEnd(kHeapOverflow, true)));
    return kHeapOverflow;
  } catch (const std::exception&) {
    host.Finish();
    WriteLocalLine(RuntimeErrorLine(ProgramEnd(kGeneralFault, true)));
    return kGeneralFault;
  }
}
