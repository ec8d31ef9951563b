// The league utility's answers to a night script, drawn on no screen and
// written to no file, like "VOIBBS check" (any letter case for the word):
//
//   VOIBBS routes   the BBS's own address and its hub's, one line each, and
//                   on the host one line per ROUTE.CFG downlink:
//                     own 1:100/1
//                     hub 1:100/1
//                     downlink 1:100/2 crash NODE2.VO
//                   exit 1 (the problem on standard error) when VOIBBS.CFG
//                   or, on the host, ROUTE.CFG cannot be used;
//   VOIBBS tonight  per sender waited for (the hub, or each downlink), its
//                   mail for tonight: "taken" by a job of this night, "come"
//                   (its message and attachment here, not one that waited
//                   when the night began) or "missing"; exit 0 when none is
//                   missing, 1 otherwise;
//   VOIBBS status   the league's health (league_status.h); exit 0, or 1
//                   when VOIBBS.CFG or MASTIBBS.DAT cannot be read.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

bool IsNightCommand(const std::vector<std::string>& params);

int RunNightCommand(const std::string& program_dir, const std::vector<std::string>& params,
                    const std::function<void(std::string_view line)>& out,
                    const std::function<void(std::string_view line)>& err);

}  // namespace vek
