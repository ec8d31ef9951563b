// VOIBBS check's lines for the league's links: which link has a key in
// VOIBBS.KEY (and whether that file is its owner's only), on the host the
// bindings of BBS numbers to addresses in DAILYSRC.TXT, downlinks whose
// transfer archives would have one name, and what the nights set aside.
#pragma once

#include <string>
#include <vector>

#include "transport/league_mail.h"
#include "transport/mail_context.h"
#include "voibbs/check_line.h"
#include "voibbs/league_config.h"

namespace vek {

// The lines for this BBS (`routes`: ROUTE.CFG's downlinks on the host).
std::vector<CheckLine> CheckLeagueLinks(const LeagueConfig& config, const std::string& program_dir,
                                        const std::vector<RouteLine>& routes);

// What the nights have set aside for the sysop to look at: league
// messages of the netmail directory (refused, or whose attachment never
// came), the attachments of refused messages in the inbound directory and
// the archives of INZIP that were refused. One line for each; none when
// there is nothing.
std::vector<CheckLine> CheckSetAside(const MailContext& mail);

}  // namespace vek
