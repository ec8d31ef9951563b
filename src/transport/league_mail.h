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
  int line = 0;         // its line number in the file
  std::string error;    // why the line cannot be used; empty when it can
};
// The downlinks of a ROUTE.CFG text: lines end at CR, LF or CR LF, a
// byte-order mark before the first is skipped, blank lines and lines
// starting with ";" are skipped, and blanks around fields are dropped (a
// missing field is empty). A line whose address is not zone:net/node, or
// whose archive name is not a plain file name (empty, "/", "\", "..",
// control characters), carries its error.
std::vector<RouteLine> ParseRoutes(std::string_view text);

// Sends OUTFILES to every downlink in the program directory's ROUTE.CFG
// (fatal when it is missing or a line of it is wrong, before anything is
// sent), then empties OUTFILES. OUTFILES is packed once; every further
// downlink gets a copy of that archive under its own name. A downlink whose
// message has not gone yet gets no second one: its archive is packed again.
// Gives the downlinks sent to.
std::vector<RouteLine> ProcessRoutes(const MailContext& context, const std::string& extension);

// Unpacks every "*.<extension>" archive of INZIP, each into a folder of its
// own, and moves its files (those the context's review lets through) into
// INFILES, newer files replacing older ones; then deletes the archive. An
// archive out of bounds (zip_listing.h), one PKUNZIP fails on, or one the
// review refuses is set aside in INZIP (NAME.BAD, ...) and logged, and the
// others go on; only a PKUNZIP that cannot be run is fatal.
// `set_aside`, when given, receives the names of the archives set aside. A
// symbolic link under a file's name in INFILES is set aside (logged) and
// never written through; no room to unpack or install is fatal, the archive
// left in INZIP for the next run.
void UnpackArchives(const MailContext& context, const std::string& extension,
                    std::vector<std::string>* set_aside = nullptr);

// A league directory (INFILES, OUTFILES, OUTZIP, INZIP) with the program
// directory before it; an absolute one as it stands.
std::string InProgramDir(const MailContext& context, const std::string& dir);

}  // namespace vek
