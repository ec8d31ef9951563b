// The check the setup forms run each time the cursor leaves a field: paths
// put in DOS's case, the ANSI bulletin named after the ASCII one, and the
// pick list that offers the allowed values of a field left with another.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "setup/setup_files.h"

namespace vek {

enum class PickListKind { kNone, kBbsType, kLogOption, kInterBbs, kCrashFlag };

// One pick list: the prompt shown on row 24 while it is up, its window's
// title, place and entry width, its entries and the value each one sets.
struct PickList {
  std::string_view prompt;
  std::string_view title;
  int col;
  int row;
  int width;
  std::vector<std::string_view> entries;
  std::vector<std::string_view> values;
};

const PickList& PickListFor(PickListKind kind);

// The game form's field `field` (1-15) was left: the drop-file and
// bulletin paths are put in their path case (PathCase); leaving the ASCII
// bulletin (6) with the ANSI one empty names the ANSI bulletin after it
// without its last three characters, ready for a new extension. Returns the
// pick list to show: for the BBS type (1), the log option (12) or the
// InterBBS value (15) when the field holds none of its values.
PickListKind GameFieldLeft(int field, GameSettings& settings);

// The league form's field `field` (1-6) was left: the pick list for a
// crash flag (6) that is neither C nor H.
PickListKind LeagueFieldLeft(int field, const LeagueSettings& settings);

}  // namespace vek
