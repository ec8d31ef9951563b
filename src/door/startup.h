// Door start-up: the command line, lines 1-5 of the configuration file, and
// the BBS's drop file or a local logon, filling the session record before
// the port is opened.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/door_session.h"
#include "door/startup_console.h"
#include "platform/process/clock.h"

namespace vek {

// The minutes a local logon may stay: nothing gives it an allowance, and the
// key waits end a session with less than one minute left.
inline constexpr int16_t kLocalLogonMinutes = 60;

struct StartupResult {
  bool local_logon = false;
};

// Runs start-up on the command-line parameters (the program name not
// included): parameter 1 names the configuration file, parameter 2 is "/L"
// for a local logon or a nonstandard IRQ number. Fills `session` and returns;
// every failure writes its line to the console and ends the program with
// exit code 0 (ProgramEnd).
//
// The caller installs the session's exit handler before calling this (so it
// runs at every end from here on), and afterwards opens the port
// (ComPort, LockedBaud or BaudRate, 8N1), sets colour 7, clears the screen,
// makes rows 1-23 the window and draws the status rows.
StartupResult DoorStartup(const std::vector<std::string>& params, DoorSession& session,
                          StartupConsole& console, Clock& clock);

// The drop-file reader that a BBS type names ("GAP", "PCB", "SF", "RBBS",
// "WC", "TRIBBS", "WWIV", "D32"; upper case, compared whole); empty for none.
using DropFileReader = void (*)(DoorSession&, StartupConsole&);
DropFileReader DropFileReaderFor(std::string_view bbs_type);

}  // namespace vek
