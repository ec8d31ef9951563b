#include "door/terminal.h"

#include <gtest/gtest.h>

#include "platform/program_end.h"
#include "support/door_fixture.h"

namespace vek {
namespace {

using test::DoorFixture;

// Runs `body` and returns the exit code it ended the program with, or -1.
template <typename F>
int EndCode(F body) {
  try {
    body();
  } catch (const ProgramEnd& end) {
    return end.Code();
  }
  return -1;
}

TEST(DoorOutput, SequencesWithAnsiOnAndOff) {
  DoorFixture on(true, true);
  on.door->DoorSetColor(14, 1);
  on.door->DoorSetColor(7, 8);
  on.door->DoorGotoXY(5, 12);
  EXPECT_EQ(on.line.sent, "\x1b[0;1;33;44m\x1b[0;5;37;40m\x1b[12;5H");
  on.line.sent.clear();
  on.door->DoorSetColor(15, 4);
  on.line.sent.clear();
  on.door->DoorWriteLn("x");
  EXPECT_EQ(on.line.sent, "x\x1b[0;37;40m\r\n\x1b[0;1;37;41m");

  DoorFixture off(true, false);
  off.door->DoorSetColor(14, 1);
  off.door->DoorGotoXY(5, 12);
  off.door->DoorClearScreen();
  off.door->DoorWriteLn("x");
  EXPECT_EQ(off.line.sent, "\x0cx\r\n");
  EXPECT_EQ(off.screen.Attr(), 0x07);
}

TEST(DoorInput, ReadLineKeepsTheMaximumAndBackspaces) {
  DoorFixture f(true);
  f.Keys("\x08" "abcd\r");
  EXPECT_EQ(f.door->DoorReadLine(3), "abc");
  f.Keys(std::string(85, 'z') + "\r");
  EXPECT_EQ(f.door->DoorReadLine(0).size(), 80u);
}

TEST(DoorInput, InactivityEndsAfterThreeMinuteMarks) {
  DoorFixture f(true);
  EXPECT_EQ(EndCode([&] { f.door->DoorGetKey(); }), 0);
  EXPECT_TRUE(f.ScreenHas("Keyboard input time has expired!"));
  EXPECT_GE(f.clock.MonotonicMs(), 3 * 60 * 1000);
  EXPECT_LT(f.clock.MonotonicMs(), 3 * 61 * 1000 + 5000);
}

TEST(DoorInput, AKeyEveryTwoMinutesNeverTimesOut) {
  DoorFixture f(true);
  for (int i = 1; i <= 5; ++i) f.Keys("k", i * 120000);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.door->DoorGetKey(), 'k');
}

TEST(DoorInput, WaitAcrossMidnightCountsTheMinute) {
  DoorFixture f(true, true, DateTime{2026, 12, 22, 23, 59, 30, 0});
  f.session.MinutesAllowed = 600;
  f.Keys("k", 100000);  // 1 minute 40 seconds later, past midnight
  EXPECT_EQ(f.door->DoorGetKey(), 'k');
}

TEST(DoorInput, TimeUsedUpEndsTheSession) {
  DoorFixture f(true);
  f.session.MinutesAllowed = 1;
  EXPECT_EQ(EndCode([&] { f.door->DoorGetKey(); }), 0);
  EXPECT_TRUE(f.ScreenHas("Sorry, your time has expired!"));
}

TEST(DoorInput, F6BelowZeroEndsAtTheNextKeyWait) {
  DoorFixture f(true);
  f.session.MinutesAllowed = 20;
  for (int i = 0; i < 6; ++i) f.keyboard.Extended(0x40);
  f.Keys("k", 1000);
  // The sysop keys end the first wait; the wait that follows them ends.
  EXPECT_EQ(EndCode([&] { f.door->DoorGetKey(); }), 0);
  EXPECT_EQ(f.session.MinutesAllowed, -10);
  EXPECT_TRUE(f.ScreenHas("Sorry, your time has expired!"));
}

TEST(DoorInput, HangUpDuringAWaitEndsAtOnce) {
  DoorFixture f(true);
  f.line.HangUp(5000);
  EXPECT_EQ(EndCode([&] { f.door->DoorGetKey(); }), 0);
  EXPECT_TRUE(f.ScreenHas("Loss of Carrier Detected!  Returning to BBS!"));
  EXPECT_LT(f.clock.MonotonicMs(), 10000);
}

TEST(DoorInput, WaitRemoteByteTimesOutAfter54Ticks) {
  DoorFixture f(true);
  uint32_t start = f.clock.BiosTicks();
  EXPECT_EQ(f.door->WaitRemoteByte(3), -1);
  EXPECT_NEAR(static_cast<double>(f.clock.BiosTicks() - start), 54.0, 2.0);
}

TEST(Supervision, StatusRowsOfLocalAndRemoteSessions) {
  DoorFixture local(false);
  local.clock.Advance(10 * 60 * 1000);
  local.session.MinutesAllowed = 30;
  local.door->DrawStatusLine(true);
  EXPECT_NE(local.Row(25).find("(LOCAL)"), std::string::npos);
  EXPECT_EQ(local.Text(66, 24, 14), "Time On  :  10");
  EXPECT_EQ(local.Text(66, 25, 14), "Time Left : 20");
  EXPECT_EQ(local.Attr(2, 24), 0x70);

  DoorFixture remote(true);
  remote.door->DrawStatusLine(true);
  EXPECT_EQ(remote.Text(52, 25, 7), "(14400)");
  EXPECT_EQ(remote.Text(2, 24, 9), "John Doe ");
}

TEST(Supervision, SysopKeys) {
  DoorFixture f(true);
  f.keyboard.Extended(0x41);  // F7
  f.keyboard.Extended(0x47);  // Home
  f.Keys("k", 10);
  EXPECT_EQ(f.door->DoorGetKey(), 'k');
  EXPECT_EQ(f.session.MinutesAllowed, 65);
  EXPECT_TRUE(f.session.HelpLineShown);
  EXPECT_EQ(f.Text(2, 24, 19), "[F6] Take 5 Minutes");
  f.keyboard.Extended(0x43);  // F9
  EXPECT_EQ(EndCode([&] { f.door->DoorGetKey(); }), 0);
}

TEST(Supervision, ProbesAnswerOrStaySilent) {
  DoorFixture ansi(true);
  ansi.line.Type("\x1b[12;1R", 100);
  EXPECT_TRUE(ansi.door->DetectAnsi());
  EXPECT_FALSE(ansi.line.ComDataWaiting());

  DoorFixture rip(true);
  rip.line.Type("RIPSCRIP015400", 100);
  EXPECT_TRUE(rip.door->DetectRip());

  DoorFixture silent(true);
  EXPECT_FALSE(silent.door->DetectAnsi());
  EXPECT_FALSE(silent.door->DetectRip());
}

}  // namespace
}  // namespace vek
