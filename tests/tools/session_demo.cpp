// A door session on the caller's line without the game, built as the door
// builds its own: COM1 (VEKOIL_COM1 names the device), a remote caller at
// 14400 bits per second with ANSI on and 30 minutes, the sysop's screen and
// keys when stdin and stdout are terminals, and the session's exit handler at
// every end.
//   session_demo screen  texts at known places and colours, a line "READY",
//                        then every key's byte as "KEY hh" at column 5 row 12
//                        until q
//   session_demo probe   the RIP probe, then the ANSI probe; the results and
//                        whether any answer byte was left unread go to both
//                        ends as "ANSI=a RIP=r LEFT=l"
//   session_demo flood   after a first key, 300 lines "LINE nnn", one every
//                        15 ms so a reader can hold them mid-way, then "DONE";
//                        the next key is shown as in screen
// Once the sysop's terminal is back in its own mode, stdout gets "exit N" for
// a normal end or "ended N" for an end the session raised.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "door/terminal.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/local_text.h"
#include "platform/presenter.h"
#include "platform/program_end.h"
#include "platform/serial_line.h"
#include "platform/signals.h"
#include "platform/tty.h"
#include "platform/wait.h"

namespace {

using namespace vek;

struct Demo {
  Clock& clock = SystemClock();
  DoorSession session;
  ScreenBuffer screen;
  TtySerialLine line{SystemClock()};
  std::unique_ptr<RawModeGuard> raw;
  std::unique_ptr<TtyKeyboard> keyboard;
  std::unique_ptr<TerminalPresenter> presenter;
  std::unique_ptr<Door> door;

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

  // False, with the reason on stdout, when the line does not open.
  bool Start() {
    DateTime now = clock.Now();
    session.UserName = "Demo Caller";
    session.FirstName = "Demo";
    session.BaudRate = 14400;
    session.ComPort = 1;
    session.AnsiEnabled = true;
    session.SecurityLevel = 10;
    session.MinutesAllowed = 30;
    session.NodeNumber = 1;
    session.BbsName = "Demo BBS";
    session.DoorTitle = "Session Demo";
    session.SessionStart = SessionTime{now.hour, now.minute, now.second};

    line.ComOpen(session.ComPort);
    if (!line.IsOpen()) {
      WriteLocalLine("cannot open the line: " + line.OpenError());
      return false;
    }
    line.ComSetParams(session.BaudRate, 8, 0, 1);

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
    door = std::make_unique<Door>(session, devices);

    screen.SetAttr(0x07);
    screen.SetWindow(1, ScreenBuffer::kRows);
    screen.ClearWindow();
    screen.SetWindow(1, 23);
    door->DrawStatusLine(true);
    return true;
  }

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

std::string Hex(uint8_t byte) {
  char buf[3];
  std::snprintf(buf, sizeof buf, "%02X", byte);
  return buf;
}

void ShowKey(Door& door, uint8_t key) {
  door.DoorGotoXY(5, 12);
  door.DoorSetColor(15, 0);
  door.DoorWrite("KEY " + Hex(key));
}

void WriteAt(Door& door, int col, int row, int fg, int bg, std::string_view text) {
  door.DoorGotoXY(col, row);
  door.DoorSetColor(fg, bg);
  door.DoorWrite(text);
}

void ScreenMode(Door& door) {
  door.DoorSetColor(7, 0);
  door.DoorClearScreen();
  WriteAt(door, 10, 3, 14, 1, "Yellow on blue");
  WriteAt(door, 30, 5, 11, 5, "Light cyan on magenta");
  WriteAt(door, 40, 7, 12, 0, "Light red");
  WriteAt(door, 61, 20, 0, 7, "Black on grey");
  WriteAt(door, 1, 23, 15, 4, "\xFE Row 23 \xFE");
  // A line end restores the colour in force before it.
  WriteAt(door, 1, 17, 10, 0, "");
  door.DoorWriteLn("Green line");
  door.DoorWrite("still green");
  door.DoorGotoXY(1, 15);
  door.DoorSetColor(7, 0);
  door.DoorWriteLn("READY");
  for (;;) {
    uint8_t key = door.DoorGetKey();
    ShowKey(door, key);
    if (key == 'q') return;
  }
}

std::string ProbeMode(Door& door) {
  bool rip = door.DetectRip();
  bool ansi = door.DetectAnsi();
  bool left = door.RemoteByteWaiting();
  std::string result = std::string("ANSI=") + (ansi ? "1" : "0") + " RIP=" + (rip ? "1" : "0") +
                       " LEFT=" + (left ? "1" : "0");
  door.DoorWriteLn(result);
  return result;
}

void FloodMode(Door& door) {
  door.DoorClearScreen();
  door.DoorWriteLn("Press a key for the flood");
  door.DoorGetKey();
  for (int i = 1; i <= 300; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "LINE %03d", i);
    door.DoorWriteLn(text);
    door.WaitMs(15);
  }
  door.DoorWriteLn("DONE");
  ShowKey(door, door.DoorGetKey());
}

}  // namespace

int main(int argc, char** argv) {
  InstallEndSignals();
  std::string_view mode = argc > 1 ? argv[1] : "";
  if (mode != "screen" && mode != "probe" && mode != "flood") {
    WriteLocalLine("usage: session_demo screen|probe|flood");
    return 1;
  }
  Demo demo;
  int code = 0;
  bool ended = false;
  std::string result;
  try {
    if (!demo.Start()) return 1;
    if (mode == "screen") ScreenMode(*demo.door);
    if (mode == "probe") result = ProbeMode(*demo.door);
    if (mode == "flood") FloodMode(*demo.door);
  } catch (const ProgramEnd& end) {
    code = end.Code();
    ended = true;
  }
  demo.Finish();
  if (!result.empty()) WriteLocalLine(result);
  WriteLocalLine((ended ? "ended " : "exit ") + std::to_string(code));
  return code;
}
