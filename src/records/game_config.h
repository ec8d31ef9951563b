// The sysop's settings of the door, read once per session from the fifteen
// lines of the configuration file and shared read-only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_host.h"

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

// The checked settings, or the message of the first check that failed.
struct GameConfigResult {
  GameConfig config;
  std::string error;  // empty when every check passed
  bool Ok() const { return error.empty(); }
};

// Checks lines 6-15 of the configuration file (`lines` holds the file's
// lines from line 1; missing lines count as empty) for the caller named
// `user_name`. The three paths must lie in a directory that can be searched.
GameConfigResult ParseGameConfig(const std::vector<std::string>& lines,
                                 std::string_view user_name);

// The first fifteen lines of the configuration file `path` (fewer when the
// file is shorter), read shared, read-only and deny-none; a read error ends
// the program as a run-time error.
std::vector<std::string> ReadGameConfigLines(const std::string& path);

// Reads the configuration file `path` (shared, read-only, deny none) and
// checks it; a failed check is the host's fatal error (exit code 2), a read
// error ends the program as a run-time error.
GameConfig ReadGameConfig(const std::string& path, std::string_view user_name,
                          RecordHost& host);

}  // namespace vek
