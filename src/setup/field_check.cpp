/*
 * Holds the pick lists as constant tables and decides, when a field is left, which of them
 * applies. GameFieldLeft first tidies the settings in place and then tests the field just left;
 * LeagueFieldLeft only tests. Both answer with a PickListKind, kNone when nothing needs choosing,
 * and PickListFor turns that into the list to show.
 */
#include "setup/field_check.h"

#include <algorithm>

namespace vek {
namespace {

// Entries and values run in parallel: entries[i] describes values[i], so a new choice needs both,
// at the same position.
const PickList kBbsTypes{
    "  Please choose your BBS type from those above  ",
    "Choose a BBS Type",
    40, 8, 20,
    {"PCB    - PCBoard", "GAP    - (DOOR.SYS)", "SF     - Spitfire", "RBBS   - RBBS",
     "WC     - Wildcat", "TRIBBS - TriBBS", "WWIV   - WWIV"},
    {"PCB", "GAP", "SF", "RBBS", "WC", "TRIBBS", "WWIV"},
};

const PickList kLogOptions{
    "Choose P for Play log, N for No Logs, C for Comments Log, A for ALL logs",
    "Choose a log option",
    40, 15, 30,
    {"P      - Play Log Only", "N      - No Log Files", "C      - Comments Log Only",
     "A      - All Log Files"},
    {"P", "N", "C", "A"},
};

const PickList kInterBbs{
    "Choose Y for InterBBS Play, or N for No InterBBS",
    "Choose Yes or No",
    40, 18, 30,
    {"Y - InterBBS Play", "N - No InterBBS Play"},
    {"Y", "N"},
};

const PickList kCrashFlags{
    "Choose C messages to be crashed out, H for messages on Hold",
    "Choose C or H",
    40, 12, 35,
    {"C - Crash Messages", "H - Put Messages on Hold"},
    {"C", "H"},
};

// Gives kNone a real object to refer to, so PickListFor never lacks a result.
const PickList kNoList{};

// The list for `kind` when `value` is none of its values.
PickListKind UnlessListed(PickListKind kind, std::string_view value) {
  // The match is exact: an empty value or "pcb" in small letters brings up the list.
  const std::vector<std::string_view>& values = PickListFor(kind).values;
  return std::find(values.begin(), values.end(), value) == values.end() ? kind
                                                                        : PickListKind::kNone;
}

}  // namespace

const PickList& PickListFor(PickListKind kind) {
  switch (kind) {
    case PickListKind::kBbsType: return kBbsTypes;
    case PickListKind::kLogOption: return kLogOptions;
    case PickListKind::kInterBbs: return kInterBbs;
    case PickListKind::kCrashFlag: return kCrashFlags;
    case PickListKind::kNone: break;
  }
  return kNoList;
}

PickListKind GameFieldLeft(int field, GameSettings& s) {
  s.drop_file_path = PathCase(s.drop_file_path);
  s.ascii_bulletin = PathCase(s.ascii_bulletin);
  s.ansi_bulletin = PathCase(s.ansi_bulletin);
  switch (field) {
    case 1: return UnlessListed(PickListKind::kBbsType, s.bbs_type);
    case 6:
      if (s.ansi_bulletin.empty()) {
        // "C:\VOSCORE.ASC" has 14 characters and keeps 11, "C:\VOSCORE."; with fewer than three
        // the unsigned subtraction would wrap, so nothing is kept.
        size_t keep = s.ascii_bulletin.size() >= 3 ? s.ascii_bulletin.size() - 3 : 0;
        s.ansi_bulletin = s.ascii_bulletin.substr(0, keep);
      }
      return PickListKind::kNone;
    case 12: return UnlessListed(PickListKind::kLogOption, s.log_option);
    case 15: return UnlessListed(PickListKind::kInterBbs, s.inter_bbs);
    default: return PickListKind::kNone;
  }
}

PickListKind LeagueFieldLeft(int field, const LeagueSettings& s) {
  return field == 6 ? UnlessListed(PickListKind::kCrashFlag, s.crash_flag) : PickListKind::kNone;
}

}  // namespace vek
