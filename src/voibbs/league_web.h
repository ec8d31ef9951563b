// The league on a web page and in plain lines: VOIBBS web DIR writes
// index.html (one self-contained page: the standings, the leaders, the
// league's BBSs, bar charts in inline SVG, this BBS's own top ten, and on
// the host the league status) and league.json (the same facts for other
// programs) into DIR; VOIBBS standings prints the standings as plain text.
// Both read the league's files and write nothing else: no screen, no log.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_files.h"
#include "records/high_scores.h"

namespace vek {

// The shape of league.json; raised when a field changes meaning or goes.
inline constexpr int kLeagueJsonVersion = 1;

// One BBS's line of the host's league status: when its last daily file was
// taken and how many nights it has been missing since.
struct BbsStatusRow {
  int32_t Number = 0;         // its league number (its place in MASTIBBS.DAT)
  std::string LastTaken;      // "MM/DD/YY HH:MM" (code page 437 text); empty: never taken
  int32_t NightsMissing = 0;  // nights in a row without its daily file
};

// Everything the page, the JSON and the plain standings show.
struct LeagueWebFacts {
  LeagueScoreFile Scores;          // VOIBBS.DAT, whole and with its integrity sum
  std::vector<BbsListEntry> Bbss;  // MASTIBBS.DAT's records, header first
  std::string OwnName;             // VOIBBS.CFG line 10
  int32_t OwnNumber = 0;           // this BBS's league number; 0 when not in the list
  bool IsHost = false;
  std::optional<HighScoreRecord> Local;  // the door's HISCORE.DAT, when there is one
  std::vector<BbsStatusRow> Status;      // shown on the host only, and only when given
};

std::string LeaguePageHtml(const LeagueWebFacts& facts);
std::string LeagueJson(const LeagueWebFacts& facts);
// The standings as plain text lines in UTF-8: the title, the date and the
// leaders, then place, player, BBS and score of every ranked player.
std::vector<std::string> StandingsLines(const LeagueWebFacts& facts);

// Reads the facts from the program directory `program_dir`: VOIBBS.CFG
// (when `with_config`), MASTIBBS.DAT, VOIBBS.DAT and HISCORE.DAT when
// there. Gives "" or the line saying which file is missing or damaged.
std::string ReadLeagueWebFacts(const std::string& program_dir, bool with_config,
                               LeagueWebFacts& facts);

// True for the first parameter "web" (or "standings") in any letter case.
bool IsWebCommand(const std::vector<std::string>& params);
bool IsStandingsCommand(const std::vector<std::string>& params);

using LineOut = std::function<void(std::string_view line)>;

// VOIBBS web DIR (`params` as the command line gave them, "web" first):
// both files written through a temporary file and a rename, so a web
// server never serves half a page. `status` fills the host's status
// section (none: no section). 0, or 1 after a line on `err` saying why,
// with the old files left as they were.
int RunLeagueWeb(const std::string& program_dir, const std::vector<std::string>& params,
                 const std::vector<BbsStatusRow>& status, const LineOut& out, const LineOut& err);

// VOIBBS standings: the lines on `out`; 0, or 1 after a line on `err`.
int RunLeagueStandings(const std::string& program_dir, const LineOut& out, const LineOut& err);

}  // namespace vek
