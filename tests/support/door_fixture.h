// A door session on fakes: a FakeClock, a scripted sysop keyboard, an
// in-memory caller line and the local screen buffer. Keys for the game come
// from the caller in a remote session and from the keyboard in a local one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "door/terminal.h"
#include "support/fakes.h"

namespace vek::test {

struct DoorFixture {
  explicit DoorFixture(bool remote = false, bool ansi = true,
                       DateTime start = DateTime{2026, 12, 22, 10, 0, 0, 0})
      : clock(start), keyboard(clock), line(clock) {
    session.UserName = "John Doe";
    session.FirstName = "John";
    session.BbsName = "Test BBS";
    session.MinutesAllowed = 60;
    session.SecurityLevel = 10;
    session.AnsiEnabled = ansi;
    session.BaudRate = remote ? 14400 : 0;
    session.ComPort = remote ? 1 : 0;
    session.SessionStart = SessionTime{start.hour, start.minute, start.second};
    if (remote) line.ComOpen(1);
    screen.SetWindow(1, 23);
    DoorDevices devices;
    devices.clock = &clock;
    devices.screen = &screen;
    devices.keyboard = &keyboard;
    devices.line = remote ? &line : nullptr;
    door = std::make_unique<Door>(session, devices);
  }

  // Keys the player types: the caller's in a remote session, else local.
  void Keys(std::string_view keys, int64_t at_ms = -1) {
    if (session.BaudRate != 0) {
      line.Type(keys, at_ms);
    } else {
      keyboard.Type(keys, at_ms);
    }
  }

  std::string Row(int row) const { return screen.RowText(row); }
  // Characters of `length` cells from column, row.
  std::string Text(int col, int row, int length) const {
    return screen.RowText(row).substr(col - 1, length);
  }
  uint8_t Attr(int col, int row) const { return screen.At(col, row).attr; }
  bool ScreenHas(std::string_view text) const {
    for (int r = 1; r <= ScreenBuffer::kRows; ++r) {
      if (screen.RowText(r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  FakeClock clock;
  ScreenBuffer screen;
  ScriptedKeyboard keyboard;
  FakeLine line;
  DoorSession session;
  std::unique_ptr<Door> door;
};

}  // namespace vek::test
