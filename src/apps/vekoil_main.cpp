// VEKOIL, the door: start-up from the BBS's command line, the session on the
// caller's line and the sysop's terminal, the game's flow, and at every end
// the program's exit handler (the run-time error report) followed by the
// session's (port released, status rows cleared, terminal restored).

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "door/exit_report.h"
#include "door/startup.h"
#include "door/terminal.h"
#include "game/door_flow.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/local_text.h"
#include "platform/presenter.h"
#include "platform/program_end.h"
#include "platform/serial_line.h"
#include "platform/signals.h"
#include "platform/tty.h"
#include "platform/wait.h"

namespace vek {
namespace {

// Run-time error numbers for failures nothing foresaw.
constexpr int kHeapOverflow = 203;
constexpr int kGeneralFault = 216;

struct Program {
  Clock& clock = SystemClock();
  DoorSession session;
  ScreenBuffer screen;
  TtySerialLine line{SystemClock()};
  std::unique_ptr<RawModeGuard> raw;
  std::unique_ptr<TtyKeyboard> keyboard;
  std::unique_ptr<TerminalPresenter> presenter;
  std::unique_ptr<Door> door;

  // Waits for a key or a byte from the caller, at most `ms`; a lone ESC on
  // the keyboard shortens the wait so it is settled in time.
  void WaitForInput(int ms) {
    if (line.IsOpen() && line.ComDataWaiting()) return;
    std::vector<int> fds;
    if (keyboard) {
      if (keyboard->PollFd() >= 0) fds.push_back(keyboard->PollFd());
      int settle = keyboard->MsUntilTimeout();
      if (settle >= 0 && settle < ms) ms = settle;
    }
    if (line.PollFd() >= 0) fds.push_back(line.PollFd());
    vek::WaitForInput(std::span<const int>(fds), ms);
  }

  void Start(const std::vector<std::string>& params) {
    StartupConsole console{
        [](std::string_view text) { WriteLocalText(text); },
        [](std::string_view text) { WriteLocalLine(text); },
        [] { return ReadLocalLine(0, 255); },
    };
    DoorStartup(params, session, console, clock);
    if (!session.IsLocal()) {
      line.ComOpen(session.ComPort);
      if (!line.IsOpen()) {
        StartupFailure(console, std::string(1, kMessageMark) +
                                    " ERROR: Unable to open the serial port: " + line.OpenError());
      }
      line.ComSetParams(session.LockedBaud != 0 ? session.LockedBaud : session.BaudRate, 8, 0, 1);
    }

    if (IsTerminal(0)) {
      raw = std::make_unique<RawModeGuard>(0, 1);
      keyboard = std::make_unique<TtyKeyboard>(0, clock);
    }
    if (IsTerminal(1)) presenter = std::make_unique<TerminalPresenter>(screen, 1);

    DoorDevices devices;
    devices.clock = &clock;
    devices.screen = &screen;
    devices.keyboard = keyboard.get();
    devices.line = &line;
    devices.present = [this] {
      if (presenter) presenter->Present();
    };
    devices.wait_for_input = [this](int ms) { WaitForInput(ms); };
    devices.run_shell = [] {
      SuspendForChild();
      RunShell();
      ResumeAfterChild();
    };
    door = std::make_unique<Door>(session, devices);

    screen.SetAttr(0x07);
    screen.SetWindow(1, ScreenBuffer::kRows);
    screen.ClearWindow();
    screen.SetWindow(1, 23);
    door->DrawStatusLine(true);
  }

  // The session's exit handler, then the sysop's terminal back as it was.
  void Finish() {
    if (door) {
      try {
        door->ExitHandler();
      } catch (const ProgramEnd&) {
      }
    }
    line.ComClose();
    raw.reset();
    RestoreTerminal();
  }
};

}  // namespace
}  // namespace vek

int main(int argc, char** argv) {
  using namespace vek;
  InstallEndSignals();
  std::vector<std::string> params(argv + 1, argv + argc);
  Program program;
  int code = 0;
  bool runtime_error = false;
  try {
    program.Start(params);
    RunDoorProgram(*program.door, params.at(0));
  } catch (const ProgramEnd& end) {
    code = end.Code();
    runtime_error = end.IsRuntimeError();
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
  program.Finish();
  if (runtime_error) {
    for (const std::string& line : RuntimeErrorReport(code)) WriteLocalLine(line);
  }
  return code;
}
