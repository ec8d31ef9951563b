// The console on the real devices of a full-screen program: the system
// clock, the cells shown on standard output when it is a terminal (raw keys
// from standard input, the alternate screen), or, when standard output is
// no terminal, nothing shown and no keyboard at all, so no wait ever blocks.
// Finish() gives the terminal back in the mode it had; it also runs at exit
// and on std::terminate through the tty guard.
#pragma once

#include <memory>

#include "platform/process/clock.h"
#include "platform/line/keyboard.h"
#include "platform/screen/presenter.h"
#include "platform/screen/screen_buffer.h"
#include "platform/screen/tty.h"
#include "ui/console.h"

namespace vek::ui {

class TerminalHost {
 public:
  // `idle` runs on every round of a key wait (see ConsoleDevices).
  explicit TerminalHost(std::function<void()> idle = {});
  ~TerminalHost();
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  Console& GetConsole() { return *console_; }
  ScreenBuffer& Screen() { return screen_; }
  // Whether the screen is shown on a terminal.
  bool Shown() const { return presenter_ != nullptr; }

  // Puts the terminal back in its own mode (the screen it showed before).
  void Finish();
  // Puts the terminal back and draws the last screen on it once more, so a
  // final report stays readable there, the cursor below it.
  void FinishShowingScreen();
  // The same with the cursor left where the screen has it, for a final text
  // at the top of a cleared screen that what follows should continue.
  void FinishShowingScreenAtCursor();

 private:
  class Keyboard;
  void Wait(int ms);
  void FinishShowing(bool at_cursor);

  ScreenBuffer screen_;
  std::unique_ptr<RawModeGuard> raw_;
  std::unique_ptr<TtyKeyboard> tty_keyboard_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<TerminalPresenter> presenter_;
  std::unique_ptr<Console> console_;
};

}  // namespace vek::ui
