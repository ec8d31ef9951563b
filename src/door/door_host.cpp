#include "door/door_host.h"

#include <span>
#include <vector>

#include "platform/program_end.h"
#include "platform/wait.h"

namespace vek {

DoorHost::DoorHost() : clock_(SystemClock()), line_(SystemClock()) {}

bool DoorHost::OpenLine() {
  line_.ComOpen(session.ComPort);
  if (!line_.IsOpen()) return false;
  line_.ComSetParams(session.LockedBaud != 0 ? session.LockedBaud : session.BaudRate, 8, 0, 1);
  return true;
}

std::string DoorHost::LineError() const { return line_.OpenError(); }

Door& DoorHost::Attach() {
  if (IsTerminal(0)) {
    raw_ = std::make_unique<RawModeGuard>(0, 1);
    keyboard_ = std::make_unique<TtyKeyboard>(0, clock_);
  }
  if (IsTerminal(1)) presenter_ = std::make_unique<TerminalPresenter>(screen_, 1);

  DoorDevices devices;
  devices.clock = &clock_;
  devices.screen = &screen_;
  devices.keyboard = keyboard_.get();
  devices.line = &line_;
  devices.send_buffer = DoorOutput::kSendBufferBytes;
  devices.present = [this] {
    if (presenter_) presenter_->Present();
  };
  devices.wait_for_input = [this](int ms) { WaitForInput(ms); };
  devices.run_shell = [] {
    SuspendForChild();
    RunShell();
    ResumeAfterChild();
  };
  door_ = std::make_unique<Door>(session, devices);

  screen_.SetAttr(0x07);
  screen_.SetWindow(1, ScreenBuffer::kRows);
  screen_.ClearWindow();
  screen_.SetWindow(1, 23);
  door_->DrawStatusLine(true);
  return *door_;
}

// Waits for a key or a byte from the caller, at most `ms`; a lone ESC on the
// keyboard shortens the wait so it is settled in time.
void DoorHost::WaitForInput(int ms) {
  if (line_.IsOpen() && line_.ComDataWaiting()) return;
  std::vector<int> fds;
  if (keyboard_) {
    if (keyboard_->PollFd() >= 0) fds.push_back(keyboard_->PollFd());
    int settle = keyboard_->MsUntilTimeout();
    if (settle >= 0 && settle < ms) ms = settle;
  }
  if (line_.PollFd() >= 0) fds.push_back(line_.PollFd());
  vek::WaitForInput(std::span<const int>(fds), ms);
}

void DoorHost::Finish() {
  if (door_) {
    try {
      door_->ExitHandler();
    } catch (const ProgramEnd&) {
    }
  }
  line_.ComClose();
  raw_.reset();
  RestoreTerminal();
}

}  // namespace vek
