// A door session on fakes: a FakeClock, a scripted sysop keyboard, an
// in-memory caller line and the local screen buffer. Keys for the game come
// from the caller in a remote session and from the keyboard in a local one.
//
//   DoorFixture f(/*remote=*/true);
//   f.Keys("y");                       // the caller types y
//   EXPECT_EQ(f.door->DoorGetKey(), 'y');
//   f.door->DoorWrite("hello");
//   EXPECT_EQ(f.Sent(), "hello");      // what the caller received
//   EXPECT_EQ(f.Text(1, 1, 5), "hello");
//   auto end = f.Ends([&] { f.door->DoorGetKey(); });  // the ProgramEnd, if any
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "door/ansi_interpreter.h"
#include "door/sysop_controls.h"
#include "door/terminal.h"
#include "platform/process/program_end.h"
#include "support/fakes.h"

namespace vek::test {

// `row` with `text` written over it from column `col` (1-based): an
// expected screen row.
inline std::string At(std::string row, int col, const std::string& text) {
  row.replace(col - 1, text.size(), text);
  return row;
}

struct DoorFixture {
  // `send_buffer` bytes of the caller's output are gathered before they are
  // sent (0: every piece at once).
  explicit DoorFixture(bool remote = false, bool ansi = true,
                       DateTime start = DateTime{2026, 12, 22, 10, 0, 0, 0},
                       size_t send_buffer = 0)
      : clock(start), keyboard(clock), line(clock) {
    session.UserName = "John Doe";
    session.FirstName = "John";
    session.BbsName = "Test BBS";
    session.DoorTitle = "Vek Oil";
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
    devices.send_buffer = send_buffer;
    devices.present = [this] {
      presented = screen;
      sent_at_present = line.sent.size();
      ++presents;
    };
    door = std::make_unique<Door>(session, devices);
    controls = std::make_unique<SysopControls>(*door, [this] {
      ++shells;
      if (on_shell) on_shell();
    });
  }

  // Milliseconds of the fake clock for a time in a script.
  static int64_t Ms(int minutes, int seconds = 0) { return (minutes * 60 + seconds) * 1000LL; }
  int64_t NowMs() { return clock.MonotonicMs(); }

  // Keys the player types: the caller's in a remote session, else local.
  void Keys(std::string_view keys, int64_t at_ms = -1) {
    if (session.BaudRate != 0) {
      line.Type(keys, at_ms);
    } else {
      keyboard.Type(keys, at_ms);
    }
  }
  void SysopKeys(std::string_view keys, int64_t at_ms = -1) { keyboard.Type(keys, at_ms); }
  void CallerKeys(std::string_view keys, int64_t at_ms = -1) { line.Type(keys, at_ms); }
  // A sysop's extended key by scan code (0x40 F6, 0x41 F7, 0x43 F9, 0x44 F10,
  // 0x47 Home, 0x20 Alt+D).
  void SysopExtended(uint8_t scan, int64_t at_ms = -1) { keyboard.Extended(scan, at_ms); }

  // Runs `body`; the ProgramEnd it ended with, or nothing when it returned.
  static std::optional<ProgramEnd> Ends(const std::function<void()>& body) {
    try {
      body();
    } catch (const ProgramEnd& end) {
      return end;
    }
    return std::nullopt;
  }

  // What the caller received so far, and a fresh start for it.
  const std::string& Sent() const { return line.sent; }
  void ClearSent() { line.sent.clear(); }
  // The caller's terminal: what it received (the first `bytes`, else all)
  // drawn on an 80x25 screen.
  ScreenBuffer CallerScreen(size_t bytes = std::string::npos) const {
    ScreenBuffer caller;
    AnsiInterpreter ansi(caller);
    ansi.Write(std::string_view(line.sent).substr(0, bytes));
    return caller;
  }
  // The caller's terminal when the local screen was last presented.
  ScreenBuffer CallerScreenAtPresent() const { return CallerScreen(sent_at_present); }

  // A coloured screen on rows 1-23 (row 23 up to column 79) at both ends,
  // leaving the cursor at 12,7 in yellow on blue: something to restore.
  void DrawTestScreen() {
    for (int row = 1; row <= 23; ++row) {
      door->DoorGotoXY(1, row);
      door->DoorSetColor(row % 16, row % 8);
      std::string text = "Row " + std::to_string(row) + " of the field";
      door->DoorWrite(text + std::string(row == 23 ? 79 - text.size() : 20, '.'));
    }
    door->DoorGotoXY(12, 7);
    door->DoorSetColor(14, 1);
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
  // The local screen as last brought to the sysop's terminal (before every
  // key wait and pause), and how often that happened.
  ScreenBuffer presented;
  size_t sent_at_present = 0;
  int presents = 0;
  // Runs of the DOS shell, and what the shell does while it runs.
  int shells = 0;
  std::function<void()> on_shell;
  std::unique_ptr<Door> door;
  // The sysop's function keys on the door; the shell counts its runs.
  std::unique_ptr<SysopControls> controls;
};

// Rows 1-22 and row 23 up to column 78 (what a repaint restores) are equal.
inline void ExpectRepainted(const ScreenBuffer& shown, const ScreenBuffer& before) {
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= (row == 23 ? 78 : 80); ++col) {
      ASSERT_EQ(shown.At(col, row), before.At(col, row)) << "column " << col << ", row " << row;
    }
  }
}

}  // namespace vek::test
