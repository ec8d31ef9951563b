// League mail: packing the outgoing files and sending them as a netmail
// file attachment, taking the league messages that arrive, and unpacking
// their archives. Everything shows its progress in the child-output window
// and logs through the context; fatal failures end the run (exit code 2).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "transport/mail_context.h"

namespace vek {

// Takes the league messages addressed to this BBS from the netmail
// directory: checks the sender (the hub on a node, a ROUTE.CFG downlink on
// the host), copies each attachment from the inbound directory into INZIP,
// deletes the message and the attachment, then unpacks every "*.<extension>"
// archive of INZIP into INFILES. True when at least one message was league
// mail for this BBS. `taken`, when given, receives the names of the
// archives copied into INZIP.
bool ScanLeagueMail(const MailContext& context, const std::string& extension,
                    std::vector<std::string>* taken = nullptr);

// A league message that a scan would take (addressed to this BBS, from the
// sender it should come from, naming a plain file), as it waits in the
// netmail directory.
struct WaitingLeagueMessage {
  std::string message_path;
  std::string attachment;       // the attached file's name
  bool attachment_here = false;  // a regular file of that name is in the inbound directory
};
// The waiting league messages, in the order a scan takes them. Reads only.
std::vector<WaitingLeagueMessage> WaitingLeagueMessages(const MailContext& context);

// Packs OUTFILES into OUTZIP/<archive_name> and writes the league message
// with it attached to `destination`, crash or hold. With
// `delete_outgoing`, OUTFILES is emptied once packed.
void SendLeagueFiles(const MailContext& context, const std::string& archive_name,
                     bool delete_outgoing, bool crash, const std::string& destination);

// One downlink of ROUTE.CFG: "address;archive base name;C" (C for crash).
struct RouteLine {
  std::string address;
  std::string archive;  // base name, the extension is added when sending
  bool crash = false;
};
// The downlinks of a ROUTE.CFG text: empty lines and lines starting with
// ";" are skipped; fields are untrimmed, a missing one is empty.
std::vector<RouteLine> ParseRoutes(std::string_view text);

// Sends OUTFILES to every downlink in the program directory's ROUTE.CFG
// (fatal when it is missing), then empties OUTFILES. OUTFILES is packed
// once; every further downlink gets a copy of that archive under its own
// name. Gives the downlinks sent to.
std::vector<RouteLine> ProcessRoutes(const MailContext& context, const std::string& extension);

// Unpacks every "*.<extension>" archive of INZIP into INFILES, newer files
// replacing older ones, and deletes each archive once unpacked.
void UnpackArchives(const MailContext& context, const std::string& extension);

// A league directory (INFILES, OUTFILES, OUTZIP, INZIP) with the program
// directory before it; an absolute one as it stands.
std::string InProgramDir(const MailContext& context, const std::string& dir);

}  // namespace vek
