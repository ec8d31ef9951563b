#include "ui/terminal_host.h"

#include <unistd.h>

#include <span>
#include <string>
#include <vector>

#include "platform/process/wait.h"

namespace vek::ui {

// The terminal's keys; once the input has ended every read is Esc, so a
// screen waiting for a key can always be left.
class TerminalHost::Keyboard : public LocalKeyboard {
 public:
  explicit Keyboard(TtyKeyboard& tty) : tty_(tty) {}
  bool KeyWaiting() override { return tty_.KeyWaiting() || tty_.InputEnded(); }
  uint8_t ReadKey() override { return tty_.KeyWaiting() ? tty_.ReadKey() : kEsc; }
  int PollFd() const override { return tty_.PollFd(); }

 private:
  TtyKeyboard& tty_;
};

TerminalHost::TerminalHost(std::function<void()> idle) {
  ConsoleDevices devices;
  devices.screen = &screen_;
  devices.clock = &SystemClock();
  devices.idle = std::move(idle);
  if (IsTerminal(1)) {
    raw_ = std::make_unique<RawModeGuard>(0, 1);
    presenter_ = std::make_unique<TerminalPresenter>(screen_, 1);
    if (IsTerminal(0)) {
      tty_keyboard_ = std::make_unique<TtyKeyboard>(0, SystemClock());
      keyboard_ = std::make_unique<Keyboard>(*tty_keyboard_);
      devices.keyboard = keyboard_.get();
    }
    devices.present = [this] { presenter_->Present(); };
    devices.wait_for_input = [this](int ms) { Wait(ms); };
  }
  console_ = std::make_unique<Console>(std::move(devices));
}

TerminalHost::~TerminalHost() { Finish(); }

void TerminalHost::Wait(int ms) {
  std::vector<int> fds;
  if (tty_keyboard_) {
    if (tty_keyboard_->PollFd() >= 0) fds.push_back(tty_keyboard_->PollFd());
    const int settle = tty_keyboard_->MsUntilTimeout();
    if (settle >= 0 && settle < ms) ms = settle;
  }
  WaitForInput(std::span<const int>(fds), ms);
}

void TerminalHost::Finish() {
  if (presenter_) presenter_->Present();
  raw_.reset();
  RestoreTerminal();
}

void TerminalHost::FinishShowingScreen() { FinishShowing(false); }

void TerminalHost::FinishShowingScreenAtCursor() { FinishShowing(true); }

void TerminalHost::FinishShowing(bool at_cursor) {
  const bool shown = Shown();
  Finish();
  if (!shown) return;
  // A painter of its own draws the whole screen on the ordinary screen.
  // The cursor goes to the bottom row (or stays where the screen has it)
  // and the colours back to light grey on black, so what follows starts on
  // a plain line below it.
  Frame frame = Frame::Of(screen_);
  if (!at_cursor) {
    frame.cursor_col = 1;
    frame.cursor_row = ScreenBuffer::kRows;
  }
  frame.cursor_visible = true;
  FramePainter painter;
  std::string out = painter.Paint(frame, TermSize{});
  out += FullSgr(0x07);
  if (!at_cursor) out += "\r\n";
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = write(1, out.data() + done, out.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

}  // namespace vek::ui
