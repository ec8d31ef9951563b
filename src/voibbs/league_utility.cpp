/*
 * Carries the utility's log, error reports, screen drawing and child-program output. Failures come
 * together in WriteLeagueLog: LeagueErrorBox and CheckEndSignal pass through it, and its fatal
 * path writes the abort line, informs the scheduler, resets the screen and ends the program.
 * Drawing goes to the shared screen buffer, and Present follows a finished change.
 * ChildOutputWindow borrows that buffer's window and attribute and puts them back in its
 * destructor.
 */
#include "voibbs/league_utility.h"

#include <cstdio>
#include <utility>

#include "platform/guards/link_guard.h"
#include "platform/process/program_end.h"
#include "platform/process/signals.h"
#include "text/format.h"

namespace vek {
namespace {

constexpr uint8_t kErrorBoxAttr = ui::Attr(color::kYellow, color::kRed);
constexpr uint8_t kErrorTextAttr = ui::Attr(color::kWhite, color::kRed);
constexpr uint8_t kChildWindowAttr = ui::Attr(color::kWhite, color::kGreen);
constexpr int kErrorBoxWaitMs = 3000;
constexpr ui::Rect kErrorBox{10, 9, 70, 13};

}  // namespace

LeagueUtility::LeagueUtility(ui::Console& console, bool shown, std::string program_dir)
    : console_(console), shown_(shown), program_dir_(std::move(program_dir)) {}

namespace {

// Appends one stamped line to the log, never through a symbolic link: a
// link planted under the log's name is set aside first (and that logged).
int AppendLogLine(Clock& clock, const std::string& log_name, std::string_view message) {
  auto stamped = [&clock](std::string_view text) {
    const DateTime now = clock.Now();  // one reading, so date and time agree across midnight
    return DateText(now) + " " + TimeText(now) + " " + std::string(text);
  };
  int err = AppendLine(log_name, stamped(message), FollowLinks::kNo);
  // The write refuses to follow links, so a link under the log's name makes it fail. If the link
  // cannot be moved away, the first error is returned. Otherwise the note about the link goes in
  // ahead of the message, and the result of the retried message is what counts.
  if (err != 0 && IsSymbolicLink(log_name)) {
    const LinkAside aside = SetLinkAside(log_name);
    if (aside.kept_as.empty()) return err;
    AppendLine(log_name, stamped(LinkSetAsideLine(log_name, aside.kept_as)), FollowLinks::kNo);
    err = AppendLine(log_name, stamped(message), FollowLinks::kNo);
  }
  return err;
}

}  // namespace

void LeagueUtility::WriteLeagueLog(std::string_view message, bool fatal,
                                   const std::string& log_name) {
  const int err = AppendLogLine(GetClock(), log_name, message);
  // An ordinary line that cannot be written is left to CheckIo. The fatal path does not call it,
  // so the steps below still run.
  if (!fatal) {
    CheckIo(err);
    return;
  }
  // A fatal line reaches the scheduler even when the log cannot take it
  // (a full disk).
  if (err == 0) AppendLogLine(GetClock(), log_name, kAbortingLine);
  TellScheduler(message);
  TellScheduler(kAbortingLine);
  ResetScreen();
  EndProgram(2);
}

void LeagueUtility::LeagueErrorBox(std::string_view message, bool fatal) {
  Beep();
  {
    // Saved before the box is drawn and restored before logging, so the screen is back in place
    // when a fatal message goes on to end the run.
    const ui::SavedRegion saved(Screen());
    DrawBox(kErrorBox, kErrorBoxAttr, "[ ERROR! ]");
    // The text is cut to the columns inside the frame, 11 to 69; the log below still receives the
    // full message.
    CentreAt(11, kErrorBox.left + 1, kErrorBox.right - 1, kErrorTextAttr,
             message.substr(0, static_cast<size_t>(kErrorBox.Width() - 2)));
    CentreAt(kErrorBox.bottom, kErrorBox.left, kErrorBox.right, kErrorBoxAttr,
             "[ Press a key to return ]");
    Screen().SetCursorVisible(false);
    // The wait is limited, so a run with nobody at the keyboard goes on by itself.
    WaitKey(kErrorBoxWaitMs);
    saved.Restore(Screen());
  }
  Present();
  WriteLeagueLog(message, fatal);
}

void LeagueUtility::TellScheduler(std::string_view line) {
  // Stderr is used only when the screens are not shown, so these lines do not land in the middle
  // of a drawn screen.
  if (shown_) return;
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  // Flushed at once, because the fatal path ends the program soon after.
  std::fflush(stderr);
}

void LeagueUtility::ExplainFailure(std::string_view message) {
  // Logged as not fatal, so no abort line follows and the caller can carry on after a successful
  // write.
  WriteLeagueLog(message);
  TellScheduler(message);
}

void LeagueUtility::CheckEndSignal() {
  if (EndSignalPending()) {
    WriteLeagueLog("Program ended by signal " + std::to_string(PendingSignal()), true);
  }
}

void LeagueUtility::WriteAt(int col, int row, uint8_t attr, std::string_view text) {
  ui::WriteAt(Screen(), col, row, attr, text);
}

void LeagueUtility::CentreAt(int row, int left, int right, uint8_t attr, std::string_view text) {
  ui::CentreAt(Screen(), row, left, right, attr, text);
}

void LeagueUtility::DrawBox(const ui::Rect& area, uint8_t attr, std::string_view title) {
  ui::DrawBox(Screen(), area, attr, title);
}

void LeagueUtility::ResetScreen() {
  ScreenBuffer& screen = Screen();
  // The window is set to all rows before clearing, since a ChildOutputWindow may have left it
  // narrowed when a fatal error ends the run from inside it.
  screen.SetWindow(1, ScreenBuffer::kRows);
  screen.SetAttr(0x07);
  screen.ClearWindow();
  screen.SetCursorVisible(true);
  Present();
}

// Saving again replaces the earlier copy.
void LeagueUtility::SaveMainScreen() { main_screen_.emplace(Screen()); }

void LeagueUtility::RestoreMainScreen() {
  // Without a saved screen there is nothing to restore, and the buffer is presented as it is.
  if (main_screen_) main_screen_->Restore(Screen());
  Present();
}

// Columns 6 to 74 and a last row of 19 lie inside the frame of kJobBox (5 to 75, bottom 20), so
// output scrolls without touching it. With `clear` false, what already stands there remains.
ChildOutputWindow::ChildOutputWindow(LeagueUtility& utility, int top, bool clear)
    : utility_(utility), window_(utility.Screen(), ui::Rect{6, top, 74, 19}, kChildWindowAttr) {
  if (clear) window_.Clear();
  utility_.Present();
}

ChildOutputWindow::~ChildOutputWindow() {
  ScreenBuffer& screen = utility_.Screen();
  // Later drawing would otherwise stay confined to the child's rows and colours. The output itself
  // is not erased.
  screen.SetWindow(1, ScreenBuffer::kRows);
  screen.SetAttr(0x07);
  utility_.Present();
}

void ChildOutputWindow::Clear() {
  window_.Clear();
  utility_.Present();
}

void ChildOutputWindow::Write(std::string_view text) {
  window_.Write(text);
  utility_.Present();
}

ChildResult ChildOutputWindow::Run(const std::vector<std::string>& argv) {
  ChildResult result = RunChild(argv, [this](std::string_view out) { Write(out); });
  // A pending end signal takes the fatal log path here, before the caller can act on the result.
  utility_.CheckEndSignal();  // one that came while the program ran
  return result;
}

ChildResult RunChildInWindow(LeagueUtility& utility, const std::vector<std::string>& argv, int top,
                             bool clear) {
  // The window lives for this one run; its destructor restores the screen settings after the
  // result is obtained.
  ChildOutputWindow window(utility, top, clear);
  return window.Run(argv);
}

std::string LinkSetAsideLine(const std::string& path, const std::string& kept_as) {
  return path + " is a symbolic link, not a file: set aside as " + kept_as +
         ", nothing written through it";
}

}  // namespace vek
