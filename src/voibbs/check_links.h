// VOIBBS check's lines for the league's links: which link has a key in
// VOIBBS.KEY (and whether that file is its owner's only), on the host the
// bindings of BBS numbers to addresses in DAILYSRC.TXT, and downlinks whose
// transfer archives would have one name.
#pragma once

#include <string>
#include <vector>

#include "transport/league_mail.h"
#include "voibbs/check.h"
#include "voibbs/league_config.h"

namespace vek {

// The lines for this BBS (`routes`: ROUTE.CFG's downlinks on the host).
std::vector<CheckLine> CheckLeagueLinks(const LeagueConfig& config, const std::string& program_dir,
                                        const std::vector<RouteLine>& routes);

}  // namespace vek
