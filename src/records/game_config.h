// The sysop's settings of the door, read once per session from the fifteen
// lines of the configuration file and shared read-only.
#pragma once

#include <cstdint>
#include <string>

namespace vek {

struct GameConfig {
  std::string AsciiBulletinPath;   // line 6
  std::string AnsiBulletinPath;    // line 7
  std::string CommentsFilePath;    // line 8
  std::string GamesPerDay;         // line 9, kept as text
  int16_t TotalExtraDays = 0;      // line 10
  int16_t ExtraStartDay = 0;       // line 11
  bool PlayLogEnabled = false;     // line 12: P or A
  bool CommentsEnabled = false;    // line 12: C or A
  std::string DonatedByLine;       // line 13
  std::string ComputerName;        // line 14, at most 9 characters
  std::string ComputerDisplayName; // the computer name in proper case, at most 15
  std::string PlayerDisplayName;   // the caller's first word in proper case, at most 15
  std::string InterBbsFlag;        // line 15
};

}  // namespace vek
