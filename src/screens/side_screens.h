// The fixed screens around the game: the title box, the main menu, the
// instructions viewer, the no-ANSI warning, the sysop feedback editor, the
// thanks screen and the RIP reset lines.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "screens/widgets.h"

namespace vek {

// The box under the logo (rows 8-20) with the donated-by line, then waits
// for any key.
void ShowTitleBox(Widgets& widgets, std::string_view donated_by, std::string_view game_name,
                  std::string_view version, int frame_color);

// Draws the main menu on `background` and returns 'P', 'H', 'I' or 'Q'.
char MainMenu(Widgets& widgets, std::string_view game_name, int background);

// Pages the help file (21 lines a page), then waits for a key.
void ShowInstructions(Widgets& widgets, const std::string& help_file);

// Warns that the terminal shows no ANSI; true to go on, otherwise the door
// ends with exit code 2.
bool WarnNoAnsi(Widgets& widgets, std::string_view game_name);

// Attempts at opening the comments file before giving up.
inline constexpr int kCommentsOpenAttempts = 10000;

// The feedback editor: up to 15 lines of 65 characters, appended as one
// block to the comments file when the caller saves them. `today_text` is
// the session's date ("MM/DD/YY").
void SysopFeedback(Widgets& widgets, const std::string& comments_file,
                   std::string_view game_name, std::string_view version,
                   std::string_view today_text);

// The closing screen. When no bulletin was written in this session,
// `update_bulletins` runs the bulletin update without changing the
// caller's record.
void ThanksScreen(Widgets& widgets, bool bulletins_written,
                  const std::function<void()>& update_bulletins);

// The RIPscrip reset lines at the start and the end of a RIP session.
void RipStartReset(Door& door);
void RipEndReset(Door& door);

}  // namespace vek
