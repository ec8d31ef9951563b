// League mail that arrives: taking the league messages addressed to this
// BBS from the netmail directory and their attachments from the inbound
// directory into INZIP (league_unpack.h unpacks them into INFILES).
// Everything shows its progress in the child-output window and logs through
// the context; fatal failures end the run (exit code 2).
#pragma once

#include <string>
#include <vector>

#include "transport/league_unpack.h"
#include "transport/mail_context.h"

namespace vek {

// Takes the league messages addressed to this BBS from the netmail
// directory: checks the sender (the hub on a node, a ROUTE.CFG downlink on
// the host; the header, INTL and IBBS lines must agree on it and the header
// be addressed to this BBS), copies each attachment from the inbound
// directory into INZIP with a note of its sender, deletes the attachment
// and the message, then unpacks every "*.<extension>" archive of INZIP into
// INFILES. A message whose attachment is missing stays and the scan goes
// on; after seven days it is set aside (N.BAD). True when at least one
// message was league mail for this BBS. `taken`, when given, receives the
// names of the archives copied into INZIP and not set aside by the
// unpacking. A copy that finds no room (a full disk, a file-size limit) is
// fatal, the message and its attachment left for the next run.
bool ScanLeagueMail(const MailContext& context, const std::string& extension,
                    std::vector<std::string>* taken = nullptr);

// A league message that a scan would take (addressed to this BBS, from the
// sender it should come from, naming a plain file), as it waits in the
// netmail directory.
struct WaitingLeagueMessage {
  std::string message_path;
  std::string attachment;       // the attached file's name
  std::string sender;           // the address it comes from (its IBBS line)
  bool attachment_here = false;  // a regular file of that name is in the inbound directory
};
// The waiting league messages, in the order a scan takes them. Reads only.
std::vector<WaitingLeagueMessage> WaitingLeagueMessages(const MailContext& context);

}  // namespace vek
