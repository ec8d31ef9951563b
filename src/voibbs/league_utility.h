// The league utility's run as its jobs see it: the configuration, the
// program directory, the clock, the screen (drawn on a terminal, or only in
// memory when nothing is shown), the log VOIBBS.LOG, the error box, the
// child-output window and the league's BBS list, held open for the run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/child_process.h"
#include "platform/process/clock.h"
#include "platform/files/files.h"
#include "platform/screen/screen_buffer.h"
#include "ui/console.h"
#include "ui/draw.h"
#include "ui/text_window.h"
#include "voibbs/league_config.h"

namespace vek {

inline constexpr const char* kLeagueLogName = "VOIBBS.LOG";
inline constexpr std::string_view kAbortingLine = "Aborting Program.....";

class LeagueUtility {
 public:
  // `shown`: whether the console's cells reach a terminal. Without one
  // nothing is drawn for anyone to see and no wait blocks (the console has
  // no keyboard then).
  LeagueUtility(ui::Console& console, bool shown, std::string program_dir);

  const LeagueConfig& Config() const { return config_; }
  void SetConfig(LeagueConfig config) { config_ = std::move(config); }
  // The directory the program started in, with "/" at its end once the
  // configuration has been read.
  const std::string& ProgramDir() const { return program_dir_; }
  void SetProgramDir(std::string dir) { program_dir_ = std::move(dir); }

  Clock& GetClock() { return console_.GetClock(); }
  ui::Console& Console() { return console_; }
  ScreenBuffer& Screen() { return console_.Screen(); }

  // MASTIBBS.DAT, open read/write deny none for the whole run.
  RecordFile& BbsList() { return bbs_list_; }

  // Appends "date time message" to the log (created when missing, closed
  // after every line). Fatal: a second line "Aborting Program.....", the
  // screen restored and cleared, and the program ends with exit code 2.
  void WriteLeagueLog(std::string_view message, bool fatal = false,
                      const std::string& log_name = kLeagueLogName);

  // Beep, the red error box with the message for a key or about three
  // seconds, the screen put back, then the message logged (see above). A
  // message wider than the box is shown cut; the log has all of it.
  void LeagueErrorBox(std::string_view message, bool fatal = false);

  // Without a terminal, a failure's line also goes to standard error, where
  // a scheduler sees it; with one, the screen shows it and this does nothing.
  void TellScheduler(std::string_view line);
  // Logs a line that explains a fatal error to come, told to the scheduler too.
  void ExplainFailure(std::string_view message);

  // Drawing on the utility's screen, all of it clipped to 80x25.
  void WriteAt(int col, int row, uint8_t attr, std::string_view text);
  void CentreAt(int row, int left, int right, uint8_t attr, std::string_view text);
  void DrawBox(const ui::Rect& area, uint8_t attr, std::string_view title = {});
  void Present() { console_.Present(); }
  void Beep() { console_.Beep(); }
  // The full screen, light grey on black, cleared.
  void ResetScreen();

  // A key, or none once `ms` has passed; never waits without a terminal.
  std::optional<ui::Key> WaitKey(int ms) { return console_.ReadKey(ms); }

  // The main screen as drawn at start-up, put back after every action.
  void SaveMainScreen();
  void RestoreMainScreen();

  // A hang-up, terminate or interrupt signal that has arrived ends the run
  // as a fatal error, logged.
  void CheckEndSignal();

  // Lines for the terminal once the program has given it back (the usage
  // text, a start-up failure): the screen itself is gone by then.
  void AddClosingLine(std::string line) { closing_lines_.push_back(std::move(line)); }
  const std::vector<std::string>& ClosingLines() const { return closing_lines_; }

 private:
  ui::Console& console_;
  bool shown_;
  std::string program_dir_;
  LeagueConfig config_;
  RecordFile bbs_list_;
  std::optional<ui::SavedRegion> main_screen_;
  std::vector<std::string> closing_lines_;
};

// The window that other programs' output is shown in: columns 6 to 74 from
// row 4 (row 6 while DAILY sends) to row 19, white on green. While it lives
// the screen's output goes there; at its end, however it comes, the full
// screen and light grey on black are back. The one way league code runs a
// child program.
class ChildOutputWindow {
 public:
  static constexpr int kTop = 4;
  static constexpr int kSendingTop = 6;

  explicit ChildOutputWindow(LeagueUtility& utility, int top = kTop, bool clear = true);
  ~ChildOutputWindow();
  ChildOutputWindow(const ChildOutputWindow&) = delete;
  ChildOutputWindow& operator=(const ChildOutputWindow&) = delete;

  // Text written into the window as a console would show it.
  void Write(std::string_view text);
  // Clears the window, the cursor to its top left.
  void Clear();
  // Runs the program (argument vector, no shell) with its output shown in
  // the window, and waits for it to end.
  ChildResult Run(const std::vector<std::string>& argv);

 private:
  LeagueUtility& utility_;
  ui::TextWindow window_;
};

// Opens the window, runs the program in it and closes it again.
ChildResult RunChildInWindow(LeagueUtility& utility, const std::vector<std::string>& argv,
                             int top = ChildOutputWindow::kTop, bool clear = true);

// The line logged for a link set aside: "<path> is a symbolic link, not a
// file: set aside as <kept>".
std::string LinkSetAsideLine(const std::string& path, const std::string& kept_as);

}  // namespace vek
