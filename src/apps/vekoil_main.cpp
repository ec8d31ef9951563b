// VEKOIL, the door: start-up from the BBS's command line, the session on the
// caller's line and the sysop's terminal, the game's flow, and at every end
// the session's exit handler (port released, status rows cleared, terminal
// restored) followed by the program's (the run-time error report, written on
// the restored terminal so the sysop can read it).

#include <new>
#include <string>
#include <vector>

#include "apps/program_help.h"
#include "door/door_host.h"
#include "door/seat_watch.h"
#include "door/startup.h"
#include "game/door_flow.h"
#include "platform/process/clock.h"
#include "platform/line/keyboard.h"
#include "platform/screen/local_text.h"
#include "platform/process/program_end.h"
#include "platform/process/signals.h"
#include "text/runtime_errors.h"

namespace vek {
namespace {

// Run-time error numbers for failures nothing foresaw.
constexpr int kHeapOverflow = 203;
constexpr int kGeneralFault = 216;
// A serial port that did not open: the BBS learns the door never ran.
constexpr int kSerialPortFailure = 1;

// Start-up from the command line, then the caller's line and the Door. On
// the stdio link the line opens first: start-up speaks to the caller there.
Door& Start(DoorHost& host, std::vector<std::string>& params, const std::string& unknown) {
  StartupConsole console{
      [](std::string_view text) { WriteLocalText(text); },
      [](std::string_view text) { WriteLocalLine(text); },
      [] { return ReadLocalLine(0, 255); },
  };
  if (host.Link().kind == LinkKind::kStdio) {
    host.OpenLine();
    console = host.LinkConsole();
  }
  if (!unknown.empty()) {
    StartupFailure(console,
                   std::string(1, kMessageMark) + " ERROR: Unknown switch '" + unknown + "'!");
  }
  StartupResult started = DoorStartup(params, host.session, console, SystemClock());
  // A logon on the link: no drop file numbers the node, the session takes one.
  if (started.local_logon && host.Link().kind != LinkKind::kSerial) host.ClaimNode(console);
  if (host.Link().kind == LinkKind::kSerial && host.session.SocketHandle >= 0) host.UseSocket();
  if (host.Link().kind != LinkKind::kSerial) {
    host.OpenLine();
  } else if (!host.session.IsLocal() && !host.OpenLine()) {
    StartupFailure(console, std::string(1, kMessageMark) +
                                " ERROR: Unable to open the serial port: " + host.LineError(),
                   kSerialPortFailure);
  }
  return host.Attach();
}

}  // namespace
}  // namespace vek

int main(int argc, char** argv) {
  using namespace vek;
  if (vek::AnswerHelpOrVersion(argc, argv, "VEKOIL", vek::kVekoilHelp)) return 0;
  std::vector<std::string> params(argv + 1, argv + argc);
  // The sysop watching a node from a terminal of their own.
  if (!params.empty() && params[0] == "--watch") {
    return RunWatchCommand(std::vector<std::string>(params.begin() + 1, params.end()));
  }
  InstallEndSignals();
  std::string unknown;
  DoorHost host(TakeLinkSwitches(params, unknown));
  int code = 0;
  bool runtime_error = false;
  std::string fatal_message;
  try {
    Door& door = Start(host, params, unknown);  // refuses a command line without the file name
    RunDoorProgram(door, params.at(0));
  } catch (const ProgramEnd& end) {
    code = end.Code();
    runtime_error = end.IsRuntimeError();
    fatal_message = end.Message();
    // A session's own ends (a hang-up, the time limits, F9) are exits with
    // code 0; the play limit and the boxes have codes and messages of their own.
    if (code == 0 && !runtime_error) host.ReportEarlyEnd();
  } catch (const std::bad_alloc&) {
    code = kHeapOverflow;
    runtime_error = true;
  } catch (const std::exception&) {
    code = kGeneralFault;
    runtime_error = true;
  }
  // The program's exit handler reports a run-time error on the sysop's
  // terminal once it is back in its own mode (the door's screen is gone by
  // then, so the report stays readable); the session's handler runs with it.
  host.Finish();
  // A fatal box's message outlives the screen it was on: the sysop's log
  // (or terminal) keeps it.
  if (!fatal_message.empty()) WriteLocalLine(fatal_message, 2);
  if (runtime_error) {
    // On the stdio link standard output is the caller's: the report goes
    // to standard error, the BBS's log.
    int fd = host.Link().kind == LinkKind::kStdio ? 2 : 1;
    for (const std::string& line : RuntimeErrorReport(code)) WriteLocalLine(line, fd);
  }
  return code;
}
