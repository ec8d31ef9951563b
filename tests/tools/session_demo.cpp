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
#include <string>
#include <string_view>

#include "door/door_host.h"
#include "door/terminal.h"
#include "platform/process/clock.h"
#include "platform/screen/local_text.h"
#include "platform/process/program_end.h"
#include "platform/process/signals.h"

namespace {

using namespace vek;

// The caller's session as the BBS would hand it over; false, with the reason
// on stdout, when the line does not open.
bool Start(DoorHost& host) {
  DateTime now = SystemClock().Now();
  DoorSession& session = host.session;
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
  if (!host.OpenLine()) {
    WriteLocalLine("cannot open the line: " + host.LineError());
    return false;
  }
  return true;
}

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
  Door::TerminalProbe found = door.ProbeTerminal();
  bool rip = found.rip;
  bool ansi = found.ansi;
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
  DoorHost host;
  int code = 0;
  bool ended = false;
  std::string result;
  try {
    if (!Start(host)) return 1;
    Door& door = host.Attach();
    if (mode == "screen") ScreenMode(door);
    if (mode == "probe") result = ProbeMode(door);
    if (mode == "flood") FloodMode(door);
  } catch (const ProgramEnd& end) {
    code = end.Code();
    ended = true;
  }
  host.Finish();
  if (!result.empty()) WriteLocalLine(result);
  WriteLocalLine((ended ? "ended " : "exit ") + std::to_string(code));
  return code;
}
