/*
 * Draws the two status rows from a session with fixed times and compares them with rows built by
 * hand, for local and remote callers. It also checks that drawing leaves the door's cursor,
 * colours and window as they were and sends the caller nothing.
 */
#include "door/session_status.h"

#include <gtest/gtest.h>

#include <string>

#include "support/door_fixture.h"

namespace vek::test {
namespace {

TEST(StatusLine, CallerDataRowsLocalAndRemote) {
  for (bool remote : {false, true}) {
    DoorFixture f(remote, true, DateTime{2026, 12, 22, 10, 10, 0, 0});
    f.session.SessionStart = SessionTime{10, 0, 0};
    f.session.MinutesAllowed = 30;
    f.screen.GotoXY(7, 9);
    f.screen.SetAttr(0x1E);
    f.door->Status().DrawStatusLine(true);
    std::string blank(80, ' ');
    // The clock reads 10:10 and the session began at 10:00, so 10 minutes are used and 30 - 10 =
    // 20 remain.
    std::string row24 = At(At(At(blank, 2, "John Doe "), 37, "Vek Oil"), 66, "Time On  :  10");
    std::string row25 = At(At(At(At(blank, 2, "Security Level: 10"), 33, "[HOME] For Help"), 52,
                              remote ? "(14400)" : "(LOCAL)"),
                           66, "Time Left : 20");
    EXPECT_EQ(f.Row(24), row24);
    EXPECT_EQ(f.Row(25), row25);
    EXPECT_EQ(f.Attr(1, 24), 0x70);
    EXPECT_EQ(f.Attr(80, 25), 0x70);
    // Cursor, attribute and window are the door's again; the caller got nothing.
    EXPECT_EQ(f.screen.WhereX(), 7);
    EXPECT_EQ(f.screen.WhereY(), 9);
    EXPECT_EQ(f.screen.Attr(), 0x1E);
    EXPECT_EQ(f.screen.WindowTop(), 1);
    EXPECT_EQ(f.screen.WindowBottom(), 23);
    EXPECT_TRUE(f.screen.CursorVisible());
    EXPECT_EQ(f.Sent(), "");
  }
}

TEST(StatusLine, NumbersWiderThanThreePlacesAreWrittenWhole) {
  DoorFixture f(false);
  f.session.MinutesAllowed = 1440;
  f.door->Status().DrawStatusLine(true);
  // A two-digit value is padded after the colon; four digits use up that padding and none are cut.
  EXPECT_EQ(f.Text(66, 25, 15), "Time Left :1440");
}

}  // namespace
}  // namespace vek::test
