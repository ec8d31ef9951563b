/*
 * Checks the rules applied when a setup field is left. Leaving a field may rewrite the settings in
 * place, by fixing the case of paths or filling in an empty bulletin name, and returns which pick
 * list must open, with kNone meaning that the value stands. The last test ties each list's
 * displayed entries to the values they set.
 */
#include "setup/field_check.h"

#include <gtest/gtest.h>

#include "text/format.h"

namespace vek::test {
namespace {

TEST(GameFieldLeft, PathsTakeTheirCaseOnEveryExit) {
  GameSettings s = DefaultGameSettings("/srv/Bbs");
  s.drop_file_path = "c:\\wc30\\wcwork\\node1";
  s.ascii_bulletin = "/srv/Bbs/bull/voscore.asc";
  s.ansi_bulletin = "voscore.ans";
  s.comments_file = "c:\\comments.drs";
  s.bbs_name = "lower case name";
  // Field 3 is neither bulletin field, yet all three paths are put in order: the one with forward
  // slashes keeps its case and the other two go to upper case.
  EXPECT_EQ(GameFieldLeft(3, s), PickListKind::kNone);
  EXPECT_EQ(s.drop_file_path, "C:\\WC30\\WCWORK\\NODE1");
  EXPECT_EQ(s.ascii_bulletin, "/srv/Bbs/bull/voscore.asc");
  EXPECT_EQ(s.ansi_bulletin, "VOSCORE.ANS");
  EXPECT_EQ(s.comments_file, "c:\\comments.drs");  // not a bulletin: left as typed
  EXPECT_EQ(s.bbs_name, "lower case name");
}

TEST(GameFieldLeft, AnEmptyAnsiBulletinIsNamedAfterTheAsciiOne) {
  struct Case {
    int field;
    const char* ascii;
    const char* ansi;
    const char* ansi_after;
  };
  // The filled-in name is the ASCII path without its last three letters, so voscore.asc ends as
  // VOSCORE with the dot kept. AB gives no name, and a name already present stays.
  const Case cases[] = {
      {6, "c:\\wc30\\bull\\voscore.asc", "", "C:\\WC30\\BULL\\VOSCORE."},
      {6, "/srv/bull/VOSCORE.ASC", "", "/srv/bull/VOSCORE."},
      {6, "/srv/bull/VOSCORE.ASC", "/srv/bull/OTHER.ANS", "/srv/bull/OTHER.ANS"},
      {6, "AB", "", ""},
      {7, "/srv/bull/VOSCORE.ASC", "", ""},  // only leaving the ASCII field fills it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ascii);
    GameSettings s = DefaultGameSettings("/srv");
    s.ascii_bulletin = c.ascii;
    s.ansi_bulletin = c.ansi;
    EXPECT_EQ(GameFieldLeft(c.field, s), PickListKind::kNone);
    EXPECT_EQ(s.ansi_bulletin, c.ansi_after);
  }
}

TEST(FieldLeft, ValuesOutsideTheirListBringTheList) {
  struct Case {
    int field;
    const char* value;
    PickListKind list;
  };
  const Case game_cases[] = {
      {1, "GAP", PickListKind::kNone},     {1, "TRIBBS", PickListKind::kNone},
      {1, "gap", PickListKind::kBbsType},  {1, "", PickListKind::kBbsType},
      {12, "A", PickListKind::kNone},      {12, "N", PickListKind::kNone},
      {12, "X", PickListKind::kLogOption}, {12, "", PickListKind::kLogOption},
      {15, "Y", PickListKind::kNone},      {15, "N", PickListKind::kNone},
      {15, "Q", PickListKind::kInterBbs},
  };
  for (const Case& c : game_cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.value);
    // The conditional below yields the setting itself, not a copy, so the assignment changes s:
    // field 1 is bbs_type, 12 log_option and 15 inter_bbs.
    GameSettings s = DefaultGameSettings("/srv");
    (c.field == 1 ? s.bbs_type : c.field == 12 ? s.log_option : s.inter_bbs) = c.value;
    EXPECT_EQ(GameFieldLeft(c.field, s), c.list);
    // Another field left with the same value brings no list.
    EXPECT_EQ(GameFieldLeft(c.field == 1 ? 2 : 1, s), PickListKind::kNone);
  }
  LeagueSettings league = DefaultLeagueSettings();
  EXPECT_EQ(LeagueFieldLeft(6, league), PickListKind::kNone);
  league.crash_flag = "H";
  EXPECT_EQ(LeagueFieldLeft(6, league), PickListKind::kNone);
  league.crash_flag = "X";
  EXPECT_EQ(LeagueFieldLeft(6, league), PickListKind::kCrashFlag);
  EXPECT_EQ(LeagueFieldLeft(5, league), PickListKind::kNone);
}

TEST(PickLists, EachEntryStartsWithTheValueItSets) {
  for (PickListKind kind : {PickListKind::kBbsType, PickListKind::kLogOption,
                            PickListKind::kInterBbs, PickListKind::kCrashFlag}) {
    const PickList& list = PickListFor(kind);
    SCOPED_TRACE(std::string(list.title));
    // Entries and values are matched by index, so unequal sizes must stop the test before values
    // is read past its end.
    ASSERT_EQ(list.entries.size(), list.values.size());
    for (size_t i = 0; i < list.entries.size(); ++i) {
      EXPECT_EQ(ExtractWords(1, 1, list.entries[i]), list.values[i]);
      EXPECT_LE(static_cast<int>(list.entries[i].size()), list.width);
    }
  }
}

}  // namespace
}  // namespace vek::test
