/*
 * Plays the sysop's extended keys into a door session and checks their effect on the time limit,
 * the status rows, the caller's output and the DOS shell. Most tests queue a scan code and then an
 * ordinary key: DoorGetKey acts on the first while it waits and returns the second, so the effects
 * can be checked once it is back. Tests that end the session catch that through Ends instead.
 */
#include "door/sysop_controls.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files/files.h"
#include "support/door_fixture.h"

namespace vek::test {
namespace {

TEST(SysopKeys, F6AndF7TakeAndGiveFiveMinutes) {
  DoorFixture f(true, true, DateTime{2026, 12, 22, 10, 10, 0, 0});
  f.session.SessionStart = SessionTime{10, 0, 0};
  f.session.MinutesAllowed = 30;
  f.SysopExtended(0x41);
  f.CallerKeys("a");
  EXPECT_EQ(f.door->DoorGetKey(), 'a');
  EXPECT_EQ(f.session.MinutesAllowed, 35);
  EXPECT_EQ(f.Text(66, 25, 14), "Time Left : 25");
  f.SysopExtended(0x40);
  // Two presses take 10 of the 35 minutes; with 10 already used, 25 - 10 = 15 are left.
  f.SysopExtended(0x40);
  f.CallerKeys("b");
  EXPECT_EQ(f.door->DoorGetKey(), 'b');
  EXPECT_EQ(f.Text(66, 25, 14), "Time Left : 15");
  EXPECT_EQ(f.Sent(), "");  // the caller sees none of it

  // At the most the session holds, F7 gives nothing more instead of wrapping.
  f.session.MinutesAllowed = 32765;
  // 32765 + 5 would be 32770, past the 16-bit maximum, so the limit stops at 32767.
  f.SysopExtended(0x41);
  f.CallerKeys("c");
  EXPECT_EQ(f.door->DoorGetKey(), 'c');
  EXPECT_EQ(f.session.MinutesAllowed, 32767);
}

TEST(SysopKeys, F6BelowZeroEndsAtTheNextKeyWait) {
  DoorFixture f(false, true, DateTime{2026, 12, 22, 10, 10, 0, 0});
  f.session.SessionStart = SessionTime{10, 0, 0};
  f.session.MinutesAllowed = 30;
  // Six presses take all 30 minutes. Time is already up after the fourth (10 allowed, 10 used),
  // yet the 0 expected below shows that the queued presses are all taken before the session ends.
  // The "x" due at 10000 ms is never reached.
  for (int i = 0; i < 6; ++i) f.SysopExtended(0x40);
  f.Keys("x", 10000);
  auto end = f.Ends([&] { f.door->DoorGetKey(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code(), 0);
  EXPECT_EQ(f.session.MinutesAllowed, 0);
  EXPECT_EQ(f.NowMs(), 1000);  // at once, then the pause
  EXPECT_TRUE(f.ScreenHas("Sorry, your time has expired!"));
}

TEST(SysopKeys, F9EndsTheProgramWithoutAMessage) {
  DoorFixture f(true);
  f.SysopExtended(0x43);
  auto end = f.Ends([&] { f.door->DoorGetKey(); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->Code(), 0);
  EXPECT_FALSE(end->IsRuntimeError());
  EXPECT_EQ(f.Sent(), "");
  EXPECT_EQ(f.session.EndReason, "ended by the sysop (F9)");  // for the BBS's log
}

TEST(SysopKeys, HomeTogglesTheHelpRowsAndBack) {
  DoorFixture f(false);
  f.door->Status().DrawStatusLine(true);
  // Kept so that the second press can be compared with the exact rows the first one replaced.
  std::string row24 = f.Row(24);
  std::string row25 = f.Row(25);
  f.SysopExtended(0x47);
  f.Keys("a");
  EXPECT_EQ(f.door->DoorGetKey(), 'a');
  std::string blank(80, ' ');
  EXPECT_EQ(f.Row(24), At(At(At(blank, 2, "[F6] Take 5 Minutes"), 30, "[ALT]+[D] Drop To DOS"), 65,
                          "[F9] Quit Door"));
  EXPECT_EQ(f.Row(25), At(At(blank, 2, "[F7] Give 5 Minutes"), 30, "[F10] Chat Mode"));
  f.SysopExtended(0x47);
  f.Keys("b");
  EXPECT_EQ(f.door->DoorGetKey(), 'b');
  EXPECT_EQ(f.Row(24), row24);  // cleared and redrawn: no help text left
  EXPECT_EQ(f.Row(25), row25);
  EXPECT_FALSE(f.session.HelpLineShown);
}

TEST(SysopKeys, F10DuringAChatAndUnknownKeysDoNothing) {
  DoorFixture f(true);
  // Set by hand, so F10 arrives as if a chat were already open and must not start another over the
  // door's screen.
  f.session.ChatActive = true;
  f.door->DoorWrite("game");
  f.SysopExtended(0x44);
  f.SysopExtended(0x3B);  // F1
  f.CallerKeys("z");
  EXPECT_EQ(f.door->DoorGetKey(), 'z');
  EXPECT_EQ(f.Text(1, 1, 4), "game");
  EXPECT_EQ(f.Sent(), "game");
}

TEST(DosShell, AltDRunsTheShellAndRestoresBothEnds) {
  DoorFixture f(true);
  f.DrawTestScreen();
  // Copies taken before the key is queued, one for each end, since the shell's messages overwrite
  // both screens.
  ScreenBuffer before = f.screen;
  ScreenBuffer caller_before = f.CallerScreen();
  std::string cwd = std::filesystem::current_path();
  bool saw_message = false;
  f.on_shell = [&] {
    saw_message = f.ScreenHas("Type EXIT to return to the door.....");
    // Leaves the shell in another directory, so the check on the current path passes only if the
    // door goes back by itself.
    ASSERT_EQ(chdir("/"), 0);
  };
  f.SysopExtended(0x20);
  f.CallerKeys("k");
  EXPECT_EQ(f.door->DoorGetKey(), 'k');
  EXPECT_EQ(f.shells, 1);
  EXPECT_TRUE(saw_message);
  EXPECT_EQ(std::filesystem::current_path(), cwd);
  EXPECT_NE(f.Sent().find("Your sysop has dropped to DOS....."), std::string::npos);
  ExpectRepainted(f.screen, before);
  ExpectRepainted(f.CallerScreen(), caller_before);
  EXPECT_EQ(f.screen.WhereX(), 12);
  EXPECT_EQ(f.screen.WhereY(), 7);
  EXPECT_EQ(f.screen.Attr(), 0x1E);
  EXPECT_EQ(f.Text(2, 24, 8), "John Doe");
}

TEST(DosShell, AFailedReturnToTheDirectoryIsARunTimeError) {
  namespace fs = std::filesystem;
  fs::path home = fs::current_path();
  // The process id keeps test runs going on at the same time from sharing a directory.
  fs::path gone = fs::temp_directory_path() / ("vekshell." + std::to_string(getpid()));
  fs::create_directory(gone);
  fs::current_path(gone);
  DoorFixture f(false);
  f.on_shell = [&] {
    // Steps out before removing the directory the shell was started from, so the door's way back
    // fails with ENOENT.
    fs::current_path(home);
    fs::remove(gone);
  };
  auto end = f.Ends([&] { f.controls->DosShell(); });
  // The current directory belongs to the whole process, so it is put back before ASSERT_TRUE,
  // which would leave the test early on failure.
  fs::current_path(home);
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->IsRuntimeError());
  EXPECT_EQ(end->Code(), DosErrorFromErrno(ENOENT));
}

}  // namespace
}  // namespace vek::test
