// The sysop's function keys during a session: F6 takes and F7 gives five
// minutes, F9 ends the door, F10 opens the chat, Home switches the status
// rows to the help line and back, Alt+D drops to the command interpreter
// (the DOS shell) and comes back to the screen as it was.
#pragma once

#include <cstdint>
#include <functional>

#include "door/terminal.h"

namespace vek {

class SysopControls final : public SysopFunctionKeys {
 public:
  // Carries out the door's function keys from now on; `run_shell` runs the
  // command interpreter on the sysop's terminal (left empty, Alt+D only
  // shows the messages around it).
  SysopControls(Door& door, std::function<void()> run_shell);
  ~SysopControls();
  SysopControls(const SysopControls&) = delete;
  SysopControls& operator=(const SysopControls&) = delete;

  void FunctionKey(uint8_t scan) override;
  // The sysop's shell (Alt+D): both screens are saved, the interpreter runs
  // on the sysop's terminal, then the screens, colour and cursor come back
  // and the working directory is the door's again.
  void DosShell();

 private:
  Door& door_;
  std::function<void()> run_shell_;
};

}  // namespace vek
