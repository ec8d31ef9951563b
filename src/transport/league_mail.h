// League mail that goes: packing the outgoing files and sending them as a
// netmail file attachment, to the hub or to every downlink of ROUTE.CFG.
// Everything shows its progress in the child-output window and logs through
// the context; fatal failures end the run (exit code 2). Taking the mail
// that arrives is league_intake.h's, included here with ROUTE.CFG's lines
// for the jobs that do both.
#pragma once

#include <string>
#include <vector>

#include "transport/league_intake.h"
#include "transport/league_routes.h"
#include "transport/mail_context.h"

namespace vek {

// Packs OUTFILES into OUTZIP/<archive_name> and writes the league message
// with it attached to `destination`, crash or hold. With
// `delete_outgoing`, OUTFILES is emptied once packed.
void SendLeagueFiles(const MailContext& context, const std::string& archive_name,
                     bool delete_outgoing, bool crash, const std::string& destination);

// Sends OUTFILES to every downlink in the program directory's ROUTE.CFG
// (fatal when it is missing or a line of it is wrong, before anything is
// sent), then empties OUTFILES. OUTFILES is packed once; every further
// downlink gets a copy of that archive under its own name. A downlink whose
// message has not gone yet gets no second one: its archive is packed again.
// Gives the downlinks sent to.
std::vector<RouteLine> ProcessRoutes(const MailContext& context, const std::string& extension);

}  // namespace vek
