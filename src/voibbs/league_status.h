// The league's health as the night's record (VOIBBS.NIT) and the BBS list
// tell it, read only: on the host one entry per BBS of MASTIBBS.DAT (its
// bound address, when its last daily score file was taken, the nights in a
// row it has sent none), on a node when the hub's league file last came.
// "VOIBBS status" prints it; a league web page shows the same facts.
#pragma once

#include <string>
#include <vector>

namespace vek {

struct BbsStatus {
  int number = 0;
  std::string name;
  std::string address;     // bound in DAILYSRC.TXT (the host's own for itself); "" none yet
  std::string last_taken;  // "MM/DD/YY HH:MM"; "" never
  int nights_missing = 0;  // nights in a row closed without its file
  bool own = false;        // the host itself
};

struct LeagueStatus {
  std::string error;  // why nothing could be read; empty when it could
  bool host = false;
  std::string own_address;
  std::string hub_address;
  std::vector<BbsStatus> bbss;  // the host's view
  std::string hub_last;         // a node's: the hub's last league file, "" never
  int hub_nights_since = 0;     // nights closed without one since
};

LeagueStatus ReadLeagueStatus(const std::string& program_dir);

// The report's lines, as "VOIBBS status" prints them.
std::vector<std::string> LeagueStatusLines(const LeagueStatus& status);

}  // namespace vek
