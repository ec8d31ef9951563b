// Readers of the seven drop files a BBS writes for its door. Each reads the
// file in session.DropFilePath (which ends in a separator) and fills
// UserName, BaudRate, ComPort, AnsiEnabled, SecurityLevel, MinutesAllowed
// and NodeNumber; on any failure it writes the line to the console and ends
// the program with exit code 0.
#pragma once

#include "door/door_session.h"
#include "door/startup_console.h"

namespace vek {

void ReadDoorSys(DoorSession& session, StartupConsole& console);     // DOOR.SYS (GAP)
void ReadDorinfo(DoorSession& session, StartupConsole& console);     // DORINFO1.DEF
void ReadCallinfo(DoorSession& session, StartupConsole& console);    // CALLINFO.BBS
void ReadSfdoors(DoorSession& session, StartupConsole& console);     // SFDOORS.DAT
void ReadChainTxt(DoorSession& session, StartupConsole& console);    // CHAIN.TXT
void ReadTribbsSys(DoorSession& session, StartupConsole& console);   // TRIBBS.SYS
void ReadPcboardSys(DoorSession& session, StartupConsole& console);  // PCBOARD.SYS + USERS(.SYS)
// DOOR32.SYS: a local logon (comm type 0), a COM port (1) or the connected
// socket the BBS hands over (2), whose descriptor must be open.
void ReadDoor32Sys(DoorSession& session, StartupConsole& console);

// Speed of a remote session whose drop file gives no usable speed: the
// fixed port rate the BBS packages that write such files run their lines
// at, and what a network link shows.
inline constexpr int32_t kUnknownRemoteSpeed = 38400;

// Record sizes of PCBOARD.SYS and USERS, and the layout of PCBoard's
// per-call USERS.SYS (a header, then the caller's record).
inline constexpr int kPcboardRecordSize = 128;
inline constexpr int kUsersRecordSize = 400;
inline constexpr int kUsersSysHeaderSize = 40;
inline constexpr int kUsersSysRecordSize = 218;

}  // namespace vek
