// VOIBBS.CFG, the league utility's configuration: eleven lines of plain
// text (CR LF or LF), each value taken whole; everything after line 11 is
// ignored and a line missing at the end reads as empty.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/mail_context.h"

namespace vek {

inline constexpr const char* kLeagueConfigName = "VOIBBS.CFG";
inline constexpr int kLeagueConfigLines = 11;

struct LeagueConfig {
  std::string OwnAddress;   // 1: this BBS's FidoNet address, zone:net/node
  std::string HubAddress;   // 2: the hub's address (the host gives its own)
  std::string DoorName;     // 3: From/To name and TID text of league mail
  std::string NetmailDir;   // 4: the mailer's netmail directory
  std::string InboundDir;   // 5: where the mailer puts received files
  std::string InfilesDir;   // 6: incoming archives are unpacked here
  std::string OutfilesDir;  // 7: outgoing files to be packed
  std::string OutzipDir;    // 8: packed outgoing archives
  std::string InzipDir;     // 9: packed incoming archives
  std::string BbsName;      // 10: must match the league's BBS list
  std::string CrashFlag;    // 11: C for crash, anything else hold

  // The host's own address is its hub's: line 1 equals line 2 exactly.
  bool IsHost() const { return OwnAddress == HubAddress; }
  // League mail goes out crash when line 11 starts with C or c.
  bool Crash() const;
};

// The values of a configuration file's text.
LeagueConfig ParseLeagueConfig(std::string_view text);

// Reads the file; 0, or a DOS error number (2 when it does not exist).
int ReadLeagueConfig(const std::string& path, LeagueConfig& config);

// A directory value with "/" appended when it ends in neither "/" nor "\".
std::string WithDirSeparator(std::string dir);

// Appends the separator to the directory values, lines 4 to 9.
void AppendDirSeparators(LeagueConfig& config);

// Why lines 6 to 9 may not serve as the nightly jobs' working directories,
// which they empty and write: one that resolves (after "..", "." and links)
// to the root, the program directory or one above it, the netmail or
// inbound directory or one above them, or that is or holds another of the
// four. One line per faulty line (its first fault), naming it and its value, as
// "VOIBBS.CFG line 7 (.) is the program directory or one above it!!!";
// none when all is well. Relative values lie in `program_dir`.
std::vector<std::string> WorkingDirectoryFaults(const LeagueConfig& config,
                                                const std::string& program_dir);

// The configured addresses, door name and directories, as the transport
// takes them (each directory ending with "/", the program directory's too).
MailContext ConfiguredMailContext(const LeagueConfig& config, const std::string& program_dir);

}  // namespace vek
