// VOIBBS, the league utility: the frame's run on the real console (the
// screen drawn when standard output is a terminal, nothing shown without
// one), then the terminal given back at every end, signals included. A
// run-time error's screen is drawn once more on the terminal's own screen
// so it stays readable; the usage text and start-up failures follow as
// plain lines. "VOIBBS check" runs before any of that: a report in plain
// lines, no screen, no file written.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/program_help.h"
#include "platform/files/files.h"
#include "platform/screen/local_text.h"
#include "platform/process/signals.h"
#include "ui/terminal_host.h"
#include "voibbs/check.h"
#include "voibbs/league_utility.h"
#include "voibbs/night_commands.h"
#include "voibbs/utility_frame.h"

int main(int argc, char** argv) {
  using namespace vek;
  if (vek::AnswerHelpOrVersion(argc, argv, "VOIBBS", vek::kVoibbsHelp)) return 0;
  InstallEndSignals();
  const std::vector<std::string> params(argv + 1, argv + argc);
  // The check draws no screen and writes nothing: its report is plain lines.
  if (IsCheckCommand(params)) {
    return RunLeagueCheck(WorkingDirectory(), [](std::string_view line) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
    });
  }
  // So do the night script's questions (routes, tonight, status).
  if (IsNightCommand(params)) {
    auto line_to = [](FILE* stream) {
      return [stream](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stream);
        std::fputc('\n', stream);
      };
    };
    return RunNightCommand(WorkingDirectory(), params, line_to(stdout), line_to(stderr));
  }
  LeagueUtility* running = nullptr;
  ui::TerminalHost host([&running] {
    if (running != nullptr) running->CheckEndSignal();
  });
  LeagueUtility utility(host.GetConsole(), host.Shown(), WorkingDirectory());
  running = &utility;
  const LeagueRunEnd end = RunLeagueUtility(utility, params);
  running = nullptr;
  if (end.runtime_error) {
    host.FinishShowingScreen();
  } else {
    host.Finish();
  }
  for (const std::string& line : utility.ClosingLines()) WriteLocalLine(line);
  return end.code;
}
