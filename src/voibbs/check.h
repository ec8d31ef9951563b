// VOIBBS check: one report of what would stop or spoil a night, read from
// the program directory without drawing a screen and without writing any
// file (not even the log): VOIBBS.CFG and its addresses, the directories of
// lines 4 to 9, the archive paths against the message subject's 71
// characters, the packers and Info-ZIP, HISCORE.DAT, the BBS's place in
// MASTIBBS.DAT, ROUTE.CFG on the host, league mail waiting without its
// attachment, and VOIBBS.DAT; then, where there is one, a duplicate number
// or name in MASTIBBS.DAT or more BBSs than the league ranks, a job holding
// the lock now (stopped or running), and working directories another BBS
// shares.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "voibbs/check_line.h"

namespace vek {

// The report's items for the program directory `program_dir`, with PATH
// as `path_list`. A VOIBBS.CFG that cannot be read is the only item then.
std::vector<CheckLine> CheckLeagueTree(const std::string& program_dir, std::string_view path_list);

// "OK    ...", "WARN  ..." or "FAIL  ..." for an item.
std::string CheckLineText(const CheckLine& line);

// True for the command line's first parameter "check" in any letter case.
bool IsCheckCommand(const std::vector<std::string>& params);

// Writes the report for `program_dir` (this process's PATH), line by line
// through `out`; gives the exit code: 0 when no item is a FAIL (OK and WARN
// lines only), else 1.
int RunLeagueCheck(const std::string& program_dir,
                   const std::function<void(std::string_view line)>& out);

}  // namespace vek
