// The door program's main flow: from the end of start-up until the caller is
// returned to the BBS (title, main menu, games within the daily allowance,
// make-up days, scores, feedback and thanks), with its activity log.
#pragma once

#include <string>

#include "door/terminal.h"

namespace vek {

// Runs the session; returns at the normal end (exit code 0). Every other end
// travels as ProgramEnd.
void RunDoorProgram(Door& door, const std::string& config_path);

}  // namespace vek
