// The command interpreter on the sysop's terminal: the shell the sysop
// drops to from the door (Alt+D) and the screen demo.
#pragma once

namespace vek {

// Runs the command interpreter named by $COMSPEC, else $SHELL, else /bin/sh,
// with no arguments, on the program's own terminal, and returns when it
// ends. Interrupt and quit keys typed in it reach only the child. Put the
// terminal in its ordinary mode first (SuspendForChild). False when the
// interpreter could not be started.
bool RunShell();

}  // namespace vek
