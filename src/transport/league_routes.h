// ROUTE.CFG's downlinks as the host reads them, and where the league's
// working directories lie.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "transport/mail_context.h"

namespace vek {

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

// A name that can only mean a file inside the directory it is looked up in
// (a ROUTE.CFG archive name, a message's attachment).
bool PlainFileName(const std::string& name);

// The parts of `text` between each `separator` (empty ones too).
std::vector<std::string> SplitOn(std::string_view text, char separator);

// A league directory (INFILES, OUTFILES, OUTZIP, INZIP) with the program
// directory before it; an absolute one as it stands.
std::string InProgramDir(const MailContext& context, const std::string& dir);

}  // namespace vek
