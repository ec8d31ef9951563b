/*
 * Checks the league utility's log, error box, child output window and runtime error screen by
 * comparing cells, attributes and log text. The fixture's fake clock starts at 13:05:09 and
 * advances when the console waits, so stamps and durations are predictable. An IdleScope callback
 * samples the screen while an error box is up, since the box is gone once the call returns. At
 * counts columns from 1 but RowText strings are indexed from 0, so column 10 is index 9.
 */
#include <gtest/gtest.h>

#include "platform/process/program_end.h"
#include "ui/draw.h"
#include "voibbs/error_screen.h"
#include "voibbs/league_utility.h"
#include "voibbs_fixture.h"

namespace vek {
namespace {

using test::UtilityTest;

TEST_F(UtilityTest, LogLinesCarryDateAndTwelveHourTime) {
  // Hour 13 becomes 1 with a space in front, while hour 9 in the morning gets no padding. Hour 12
  // stays 12 p.m. and hour 0 becomes 12 a.m.
  const struct {
    DateTime at;
    const char* line;
  } cases[] = {
      {{1996, 7, 3, 13, 5, 9, 0}, "07/03/96  1:05:09 p.m. Sending"},
      {{1996, 7, 3, 9, 5, 9, 0}, "07/03/96 9:05:09 a.m. Sending"},
      {{1996, 7, 3, 12, 0, 0, 0}, "07/03/96 12:00:00 p.m. Sending"},
      {{2001, 1, 9, 0, 0, 0, 0}, "01/09/01 12:00:00 a.m. Sending"},
      {{1996, 7, 3, 23, 59, 59, 0}, "07/03/96 11:59:59 p.m. Sending"},
  };
  // Log lines are appended, so one comparison at the end checks every case and their order.
  std::string expected;
  for (const auto& c : cases) {
    clock.Set(c.at);
    utility.WriteLeagueLog("Sending");
    expected += std::string(c.line) + "\r\n";
  }
  EXPECT_EQ(Log(), expected);
}

TEST_F(UtilityTest, FatalLogAddsTheAbortLineAndEndsWithTwo) {
  ui::WriteAt(screen, 1, 1, 0x4E, "busy");
  // The coloured text and the narrowed window are there to be undone: the fatal path must blank
  // row 1 to attribute 0x07 and widen the window to rows 1 to 25 again.
  screen.SetWindow(4, 19);
  try {
    utility.WriteLeagueLog("ROUTE.CFG does not exist!!!", true);
    FAIL() << "a fatal log line must end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Code(), 2);
    // Code 2 is also a runtime error number (File not found), so this flag is what tells a
    // deliberate abort apart.
    EXPECT_FALSE(end.IsRuntimeError());
  }
  EXPECT_EQ(Log(),
            "07/03/96  1:05:09 p.m. ROUTE.CFG does not exist!!!\r\n"
            "07/03/96  1:05:09 p.m. Aborting Program.....\r\n");
  EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
  EXPECT_EQ(screen.At(1, 1).attr, 0x07);
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 25);
}

TEST_F(UtilityTest, ErrorBoxWaitsForAKeyOrThreeSecondsThenRestoresAndLogs) {
  // A patterned background makes any cell the box fails to restore show up in the comparison with
  // before.
  ui::Fill(screen, ui::kFullScreen, 0xB0, 0x1F);
  const std::string before = ui::ScreenText(screen);
  std::string shown;
  ui::Console::IdleScope peek(console, [&] {
    // Only the first idle call is kept, taken while the box is still waiting.
    if (shown.empty()) shown = ui::ScreenText(screen, 9, 13);
  });
  const uint64_t beeps = screen.Beeps();
  const int64_t start = clock.MonotonicMs();
  utility.LeagueErrorBox("BBS Number Out of Range!");
  // The upper limit leaves 500 ms for the step in which the wait advances the clock.
  EXPECT_GE(clock.MonotonicMs() - start, 3000);
  EXPECT_LE(clock.MonotonicMs() - start, 3500);
  EXPECT_EQ(screen.Beeps(), beeps + 1);
  EXPECT_EQ(ui::ScreenText(screen), before);
  // The stamp is 1:05:12, three seconds after the starting 1:05:09, so the line is logged after
  // the wait and not before the box appears.
  EXPECT_EQ(Log(), "07/03/96  1:05:12 p.m. BBS Number Out of Range!\r\n");
  const std::string u8shade = "░░░░░░░░░";
  // Each shade character takes three bytes in UTF-8, so nine cells left of the box are 27 bytes.
  EXPECT_EQ(shown.substr(0, 9 * 3), u8shade);
  EXPECT_NE(shown.find("═══[ ERROR! ]═══"), std::string::npos);
  EXPECT_NE(shown.find("║                 BBS Number Out of Range!                  ║"),
            std::string::npos);
  EXPECT_NE(shown.find("[ Press a key to return ]"), std::string::npos);

  keys.Type("x", clock.MonotonicMs() + 500);  // a key ends it early and is consumed
  const int64_t again = clock.MonotonicMs();
  utility.LeagueErrorBox("Printer is not ready!!!!");
  // The key arrives after 500 ms; a box that ignored it would run its full three seconds and miss
  // this limit.
  EXPECT_LT(clock.MonotonicMs() - again, 1000);
  EXPECT_FALSE(keys.KeyWaiting());
}

TEST_F(UtilityTest, ErrorBoxColoursAndPlace) {
  std::string top;
  uint8_t frame = 0, text = 0;
  ui::Console::IdleScope peek(console, [&] {
    if (top.empty()) {
      top = screen.RowText(9);
      frame = screen.At(10, 9).attr;
      text = screen.At(40, 11).attr;
    }
  });
  utility.LeagueErrorBox("Printer is not ready!!!!");
  // The corners sit at indexes 9 and 69, columns 10 and 70, making the box 61 cells wide.
  EXPECT_EQ(top.substr(9, 61).front(), '\xC9');
  EXPECT_EQ(top.substr(69, 1), "\xBB");
  EXPECT_EQ(frame, ui::Attr(color::kYellow, color::kRed));
  EXPECT_EQ(text, ui::Attr(color::kWhite, color::kRed));
}

TEST_F(UtilityTest, AMessageWiderThanTheBoxIsCutOnScreenOnly) {
  const std::string message =
      "/srv/bbs/league/a/very/long/program/directory/name/INZIP Directory does not exist!!!";
  std::string row;
  ui::Console::IdleScope peek(console, [&] {
    if (row.empty()) row = screen.RowText(11);
  });
  utility.LeagueErrorBox(message);
  EXPECT_EQ(row.substr(9, 1), "\xBA");
  EXPECT_EQ(row.substr(69, 1), "\xBA");
  // The frame at indexes 9 and 69 leaves 59 cells between them, so the first 59 characters of the
  // message fit.
  EXPECT_EQ(row.substr(10, 59), message.substr(0, 59));
  EXPECT_EQ(row.substr(70), std::string(10, ' '));
  EXPECT_NE(Log().find(message), std::string::npos);
}

TEST_F(UtilityTest, ChildOutputGoesIntoTheGreenWindowAndTheScreenComesBack) {
  {
    // The inner block ends the window's life, so the checks after it see what its destructor
    // restored.
    ChildOutputWindow window(utility);
    const ChildResult result = window.Run({"/bin/sh", "-c", "echo Adding OIL-7.DAT; exit 3"});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exit_code, 3);
    // The text fills 16 cells from column 6; the two blanks after it show that the line break is
    // not drawn as characters.
    EXPECT_EQ(screen.RowText(4).substr(5, 18), "Adding OIL-7.DAT  ");
    EXPECT_EQ(screen.At(6, 4).attr, ui::Attr(color::kWhite, color::kGreen));
    EXPECT_EQ(screen.At(74, 19).attr, ui::Attr(color::kWhite, color::kGreen));
    // Column 75 and row 3 lie just outside the window, whose cells run over columns 6 to 74 and
    // rows 4 to 19, and must keep their colour.
    EXPECT_EQ(screen.At(75, 19).attr, 0x07);
    EXPECT_EQ(screen.At(6, 3).attr, 0x07);
  }
  EXPECT_EQ(screen.Attr(), 0x07);
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 25);

  // Sending's window starts on row 6 and, left uncleared, keeps what was there.
  ui::WriteAt(screen, 6, 6, 0x07, "kept");
  try {
    ChildOutputWindow window(utility, ChildOutputWindow::kSendingTop, false);
    window.Write("a\n");
    screen.SetAttr(0x4F);
    // This throws ProgramEnd, and unwinding destroys the window, which has to put back 0x07 over
    // the 0x4F set above.
    RunTimeError(5);  // however the job ends, the window is closed
  } catch (const ProgramEnd&) {
  }
  // Only the first letter was overwritten, so "kept" turns into "aept".
  EXPECT_EQ(screen.RowText(6).substr(5, 4), "aept");
  EXPECT_EQ(screen.Attr(), 0x07);
}

TEST_F(UtilityTest, RuntimeErrorScreenAndItsThreeLogLines) {
  ShowRuntimeErrorScreen(utility, 5, ErrorSite{0x0012, 0x0002});
  const std::string rows = ui::ScreenText(screen, 6, 18);
  EXPECT_EQ(screen.RowText(8).substr(20, 40), "Program terminated with error number: 5 ");
  EXPECT_EQ(screen.RowText(9).substr(11, 37), "      \xFE DOS ERROR: File access denied");
  EXPECT_EQ(screen.RowText(10).substr(11, 28), "Error Occurred at: 0012:0002");
  EXPECT_EQ(screen.RowText(12).substr(11, 26), "Probable Cause/Resolution:");
  EXPECT_EQ(screen.RowText(14).substr(11, 50),
            "The requested file is open by another user/window ");
  EXPECT_EQ(screen.RowText(16).substr(11, 29), "this directory, and try again");
  EXPECT_EQ(screen.At(10, 6).ch, 0xC9);
  EXPECT_EQ(screen.At(70, 18).ch, 0xBC);
  EXPECT_EQ(screen.At(10, 6).attr, ui::Attr(color::kYellow, color::kRed));
  EXPECT_NE(rows.find("[ ERROR! ]"), std::string::npos);
  // All three lines carry the same stamp because drawing this screen does not advance the clock.
  EXPECT_EQ(Log(),
            "07/03/96  1:05:09 p.m. Program terminated with error number: 5\r\n"
            "07/03/96  1:05:09 p.m. Error Occurred at: 0012:0002\r\n"
            "07/03/96  1:05:09 p.m. Compile Date: 12/1/95\r\n");
}

TEST_F(UtilityTest, ErrorClassesTextsAndResolutions) {
  // The code selects the class shown in row 9: here 2 is DOS, 100 and 101 are I/O, 150 and 216 are
  // critical, and 99 has no class. The last four cases share one fallback resolution text.
  const struct {
    int code;
    const char* row9;  // from column 12
    const char* first_resolution;
  } cases[] = {
      {2, "      \xFE DOS ERROR: File not found",
       "A file was not found that was needed for proper"},
      {100, "      \xFE I/O ERROR: Disk read error", "This is most probably caused by using "},
      {101, "      \xFE I/O ERROR: Disk write error", "This error has not had a description or "},
      {150, " \xFE CRITICAL ERROR: Disk is write-protected",
       "This error has not had a description or "},
      {216, " \xFE CRITICAL ERROR: General Protection fault",
       "This error has not had a description or "},
      {99, "                   Unknown Error", "This error has not had a description or "},
  };
  for (const auto& c : cases) {
    ShowRuntimeErrorScreen(utility, c.code, ErrorSite{});
    const std::string row9(c.row9);
    EXPECT_EQ(screen.RowText(9).substr(11, row9.size()), row9) << c.code;
    EXPECT_EQ(screen.RowText(14).substr(11, std::string(c.first_resolution).size()),
              c.first_resolution)
        << c.code;
  }
}

TEST_F(UtilityTest, TheFailingOperationStaysMarkedForTheErrorScreen) {
  // Both halves are padded to four hex digits, so 0xAB prints as 00AB.
  EXPECT_EQ(ErrorAddressText(ErrorSite{0xAB, 0x1234}), "00AB:1234");
  {
    OperationScope outer(operation::kAdminMenu);
    { OperationScope done(operation::kAddBbs); }
    // The inner scope ended normally, so the site is the outer operation again.
    EXPECT_EQ(CurrentErrorSite().operation, operation::kAdminMenu);
    try {
      OperationScope failing(operation::kDeleteBbs);
      failing.Step(2);
      RunTimeError(101);
    } catch (const ProgramEnd&) {
    }
    // A scope left by an exception keeps its mark, so the site can still be read after unwinding,
    // even though the outer scope is open.
    EXPECT_EQ(CurrentErrorSite().operation, operation::kDeleteBbs);
    EXPECT_EQ(CurrentErrorSite().step, 2);
  }
}

}  // namespace
}  // namespace vek
