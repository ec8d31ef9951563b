// What the host takes from a node's archive. A node may deliver exactly
// one daily score file, never the host's own, and a BBS number belongs to
// the first address that delivered its file: DAILYSRC.TXT in the program
// directory holds one "n address" line per BBS (the sysop may edit or
// delete it; a line that reads as no number and address is passed over).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "transport/mail_context.h"
#include "voibbs/league_utility.h"

namespace vek {

inline constexpr const char* kDailySourcesName = "DAILYSRC.TXT";

// The BBS number n of a daily score file's name "OIL-<n>.DAT" (any letter
// case, n in decimal without leading zeros, 1 to 32767); nothing otherwise.
std::optional<int> DailyFileNumber(std::string_view name);

// The address bound to BBS `number` in a DAILYSRC.TXT text; "" when none.
std::string BoundAddress(std::string_view text, int number);

// The host's review of one unpacked archive (UnpackArchives): the one
// daily score file it may install, or why the archive is refused. A first
// delivery of a BBS's file binds its number to the sender.
UnpackReview ReviewNodeArchive(LeagueUtility& utility, const UnpackedArchive& archive);

}  // namespace vek
