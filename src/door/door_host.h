#pragma once
// The real devices a door session runs on in a process of its own: the
// system clock, the caller's serial line, and the sysop's terminal (the
// screen drawn when standard output is a terminal, keys read when standard
// input is one), with the Door built on them. Finish() gives every device
// back, the sysop's terminal in the mode it had, at every end.

#include <memory>
#include <string>

#include "door/door_session.h"
#include "door/terminal.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/presenter.h"
#include "platform/screen_buffer.h"
#include "platform/serial_line.h"
#include "platform/tty.h"

namespace vek {

class DoorHost {
 public:
  DoorSession session;

  DoorHost();

  // Opens the session's port at its locked or connect speed, 8N1; false
  // when the device does not open (LineError() says why).
  bool OpenLine();
  std::string LineError() const;

  // Takes the sysop's terminal, builds the session's Door on the devices
  // and clears the screen with the status rows drawn.
  Door& Attach();

  // The session's exit handler, the port closed, the terminal restored.
  void Finish();

 private:
  void WaitForInput(int ms);

  Clock& clock_;
  ScreenBuffer screen_;
  TtySerialLine line_;
  std::unique_ptr<RawModeGuard> raw_;
  std::unique_ptr<TtyKeyboard> keyboard_;
  std::unique_ptr<TerminalPresenter> presenter_;
  std::unique_ptr<Door> door_;
};

}  // namespace vek
