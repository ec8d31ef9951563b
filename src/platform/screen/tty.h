// The modes of the sysop's terminal: raw keys and the alternate screen while
// the door runs, the ordinary mode while a child program has the terminal,
// and the way back to the saved mode at every end of the program.
#pragma once

#include <cstdint>

namespace vek {

bool IsTerminal(int fd);

// Puts the sysop's terminal in the door's mode: `in_fd` raw (keys as typed,
// no echo, no line editing, Ctrl+C a key like any other) when it is a
// terminal, and `out_fd` on the alternate screen when that is a terminal
// (-1 leaves the screen alone). The saved mode comes back when the guard
// ends, and also at exit() and std::terminate, so every end restores it. One
// guard at a time; a second one while the first lives changes nothing.
class RawModeGuard {
 public:
  explicit RawModeGuard(int in_fd = 0, int out_fd = 1);
  ~RawModeGuard();
  RawModeGuard(const RawModeGuard&) = delete;
  RawModeGuard& operator=(const RawModeGuard&) = delete;

  // Whether this guard switched the keyboard to raw mode.
  bool Raw() const;

 private:
  bool owner_ = false;
};

// Puts back the saved mode and leaves the alternate screen (attributes reset,
// cursor shown). Does nothing when nothing is changed, so any number of ends
// may call it; it only uses calls that are safe in a signal handler.
void RestoreTerminal();

// Hands the terminal to a child program in its ordinary mode: leaves the
// alternate screen, resets the attributes, shows the cursor, cooked keys.
void SuspendForChild();
// Takes the terminal back after the child: raw keys and the alternate screen
// again. Presenters redraw in full at their next frame (TerminalResumeCount).
void ResumeAfterChild();
// How often the terminal was taken back from a child; a presenter that sees
// the count change repaints everything.
uint64_t TerminalResumeCount();

}  // namespace vek
