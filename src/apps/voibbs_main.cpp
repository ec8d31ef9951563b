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
#include "voibbs/league_status.h"
#include "voibbs/league_web.h"
#include "voibbs/league_utility.h"
#include "voibbs/night_commands.h"
#include "voibbs/utility_frame.h"

namespace {

// The host's league status as the web page shows it: each BBS's last daily
// file and the nights it has been missing; none on a node or when the
// night's record cannot be read (the page then leaves the section out).
std::vector<vek::BbsStatusRow> HostStatusRows(const std::string& program_dir) {
  std::vector<vek::BbsStatusRow> rows;
  const vek::LeagueStatus status = vek::ReadLeagueStatus(program_dir);
  if (!status.error.empty() || !status.host) return rows;
  for (const vek::BbsStatus& bbs : status.bbss) {
    rows.push_back({bbs.number, bbs.last_taken, bbs.nights_missing});
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vek;
  if (vek::AnswerHelpOrVersion(argc, argv, "VOIBBS", vek::kVoibbsHelp)) return 0;
  InstallEndSignals();
  const std::vector<std::string> params(argv + 1, argv + argc);
  // The headless commands draw no screen and answer in plain lines: the
  // check, the plain standings and the night script's questions (routes,
  // tonight, status) write nothing, the web page only its two files.
  const auto line_to = [](FILE* stream) {
    return [stream](std::string_view line) {
      std::fwrite(line.data(), 1, line.size(), stream);
      std::fputc('\n', stream);
    };
  };
  const auto out = line_to(stdout);
  const auto err = line_to(stderr);
  if (IsCheckCommand(params)) return RunLeagueCheck(WorkingDirectory(), out);
  if (IsWebCommand(params)) {
    return RunLeagueWeb(WorkingDirectory(), params, HostStatusRows(WorkingDirectory()), out, err);
  }
  if (IsStandingsCommand(params)) return RunLeagueStandings(WorkingDirectory(), out, err);
  if (IsNightCommand(params)) return RunNightCommand(WorkingDirectory(), params, out, err);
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
