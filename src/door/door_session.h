// The one session record of the door: who is calling, over what line, and
// with what limits.
#pragma once

#include <cstdint>
#include <string>

namespace vek {

struct SessionTime {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int32_t SecondsOfDay() const { return hour * 3600 + minute * 60 + second; }
};

struct DoorSession {
  std::string UserName;      // the caller's full name
  std::string FirstName;     // UserName up to its first space
  int32_t BaudRate = 0;      // 0 means a local session
  int16_t ComPort = 0;       // 1-4; anything else means none
  bool AnsiEnabled = false;
  int16_t SecurityLevel = 0;
  int16_t MinutesAllowed = 0;
  int16_t NodeNumber = 0;
  int SocketHandle = -1;     // the caller's connected socket a BBS handed over; -1 for none
  std::string BbsName;       // configuration line 3
  std::string DropFilePath;  // configuration line 2, ending in a separator
  int32_t LockedBaud = 0;    // configuration line 5; 0 means not locked
  int IrqOverride = 0;       // 0 means the port's standard line
  std::string DoorTitle;
  SessionTime SessionStart;
  bool HelpLineShown = false;
  bool ChatActive = false;
  // What the caller is doing, as the node's status shows it.
  std::string Activity = "start-up";
  // Why the door ended the session before the caller's goodbye (the line
  // it showed, or the sysop's key); empty while nothing did.
  std::string EndReason;
  int Multitasker = 0;

  bool IsLocal() const { return BaudRate == 0; }
};

}  // namespace vek
