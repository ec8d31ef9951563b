// What the host takes from a node's archive. A node may deliver exactly
// one daily score file, never the host's own, and only for the BBS number
// its address is bound to: DAILYSRC.TXT in the program directory holds one
// "n address" line per BBS, which the sysop declares (a line that reads as
// no number and address is passed over). A number not declared yet is
// bound by the first delivery of its file, but only to a ROUTE.CFG
// downlink not bound to another number; one address never sends for two.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/mail_context.h"
#include "voibbs/league_utility.h"

namespace vek {

inline constexpr const char* kDailySourcesName = "DAILYSRC.TXT";

// The BBS number n of a daily score file's name "OIL-<n>.DAT" (any letter
// case, n in decimal without leading zeros, 1 to 32767); nothing otherwise.
std::optional<int> DailyFileNumber(std::string_view name);

// The address bound to BBS `number` in a DAILYSRC.TXT text; "" when none.
std::string BoundAddress(std::string_view text, int number);

// The lines of a DAILYSRC.TXT text that bind a number to an address.
struct Binding {
  int number = 0;
  std::string address;
  int line = 0;
};
std::vector<Binding> ReadBindings(std::string_view text);

// The numbers an address is bound to (each once, in the order of the lines).
std::vector<int> NumbersBoundTo(const std::vector<Binding>& bindings, std::string_view address);

// True when the archive file holds exactly one daily score file and its
// number is bound to `sender` in the program directory's DAILYSRC.TXT.
bool ArchiveIsSenders(const std::string& program_dir, const std::string& archive_path,
                      const std::string& sender);

// The host's review of one unpacked archive (UnpackArchives): the one
// daily score file it may install, or why the archive is refused. A first
// delivery of a BBS's file binds its number to the sender.
UnpackReview ReviewNodeArchive(LeagueUtility& utility, const UnpackedArchive& archive);

}  // namespace vek
