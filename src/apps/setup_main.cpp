// setup, run by the sysop in the door's directory: the game form writes
// VEKOIL.CFG there, and for a BBS in a league the league form writes
// VOIBBS.CFG and the league's working directories are made. At every end
// the terminal gets its own mode back; the closing text stays on it, and a
// run-time error is reported below it with its number as the exit code.

#include <new>
#include <string>

#include "apps/program_help.h"
#include "platform/files/files.h"
#include "platform/screen/local_text.h"
#include "platform/process/program_end.h"
#include "platform/process/signals.h"
#include "setup/setup_files.h"
#include "setup/setup_program.h"
#include "setup/setup_screens.h"
#include "ui/terminal_host.h"

namespace {

// Run-time error numbers for failures nothing foresaw.
constexpr int kHeapOverflow = 203;
constexpr int kGeneralFault = 216;

// The report of a run-time error: its line, then the file and line it met
// in plain words; without a terminal on standard error as well.
void ReportRuntimeError(const vek::ProgramEnd& end, bool shown) {
  for (const std::string& line : {vek::RuntimeErrorLine(end), vek::RuntimeErrorPlace(end)}) {
    if (line.empty()) continue;
    vek::WriteLocalLine(line);
    if (!shown) vek::WriteLocalLine(line, 2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vek;
  if (vek::AnswerHelpOrVersion(argc, argv, "vekoil-setup", vek::kSetupHelp)) return 0;
  InstallEndSignals();
  // A hang-up, terminate or interrupt ends the program at its next key wait.
  ui::TerminalHost host([] {
    if (EndSignalPending()) EndProgram(0);
  });
  try {
    ConsoleSetupScreens screens(host.GetConsole(), DocsDirectory(ExecutableDirectory()));
    RunSetup(screens, WorkingDirectory(), HelpFileSources(ExecutableDirectory()));
    if (host.Shown()) {
      host.FinishShowingScreenAtCursor();
    } else {
      host.Finish();
      for (const std::string& line : ClosingLines(DocsDirectory(ExecutableDirectory())))
        WriteLocalLine(line);
    }
    return 0;
  } catch (const ProgramEnd& end) {
    const bool shown = host.Shown();
    host.Finish();
    if (end.IsRuntimeError()) ReportRuntimeError(end, shown);
    return end.Code();
  } catch (const std::bad_alloc&) {
    const bool shown = host.Shown();
    host.Finish();
    ReportRuntimeError(ProgramEnd(kHeapOverflow, true), shown);
    return kHeapOverflow;
  } catch (const std::exception&) {
    const bool shown = host.Shown();
    host.Finish();
    ReportRuntimeError(ProgramEnd(kGeneralFault, true), shown);
    return kGeneralFault;
  }
}
