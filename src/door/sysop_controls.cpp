/*
 * Carries out the sysop's function keys on the running session: the time keys change the minutes
 * held in DoorSession, and the status rows are redrawn at once. The object hands itself to the
 * Door when built and takes itself out when destroyed, so the Door must outlive it. FunctionKey is
 * called from the Door's key reading, even in the middle of a send, but the chat and shell keys
 * wait until that send is over.
 */
#include "door/sysop_controls.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "door/chat.h"
#include "platform/files/files.h"
#include "platform/process/program_end.h"

namespace vek {

SysopControls::SysopControls(Door& door, std::function<void()> run_shell)
    : door_(door), run_shell_(std::move(run_shell)) {
  door_.SetFunctionKeys(this);
}

SysopControls::~SysopControls() { door_.SetFunctionKeys(nullptr); }

void SysopControls::FunctionKey(uint8_t scan) {
  DoorSession& session = door_.Session();
  SessionStatus& status = door_.Status();
  switch (scan) {
    case 0x20:  // Alt+D
      DosShell();
      break;
    case 0x40:  // F6: never past the count's least (a wrap would give days)
      session.MinutesAllowed = static_cast<int16_t>(std::max(session.MinutesAllowed - 5, -32768));
      status.DrawStatusLine(false);
      break;
    case 0x41:  // F7: never past what the session holds (a wrap would end it)
      // The sum is made in int, so the limit acts before the cut to 16 bits: 32765 + 5 gives
      // 32770, held at 32767.
      session.MinutesAllowed = static_cast<int16_t>(std::min(session.MinutesAllowed + 5, 32767));
      status.DrawStatusLine(false);
      break;
    case 0x43:  // F9
      session.EndReason = "ended by the sysop (F9)";
      // EndProgram does not return, so control never runs on into the F10 case.
      EndProgram(0);
    case 0x44:  // F10
      if (!session.ChatActive) ChatMode(door_);
      break;
    case 0x47:  // Home
      session.HelpLineShown = !session.HelpLineShown;
      status.DrawStatusLine(true);
      break;
    default:
      break;
  }
}

void SysopControls::DosShell() {
  ScreenBuffer& s = door_.Screen();
  int x = s.WhereX();
  int y = s.WhereY();
  int fg = door_.DoorForeground();
  int bg = door_.DoorBackground();
  std::vector<uint8_t> saved;
  door_.SaveScreenRect(1, 1, 80, 25, saved);

  door_.DoorSetColor(14, 0);
  door_.DoorWriteLn();
  door_.DoorWriteLn("Your sysop has dropped to DOS.....");

  const std::string cwd = WorkingDirectory();

  // From here the text goes straight into the sysop's screen buffer; the caller is sent none of
  // it.
  s.SetAttr(0x07);
  s.ClearWindow();
  s.Write("Type EXIT to return to the door.....\r\n");
  door_.Present();
  if (run_shell_) run_shell_();
  if (int err = ChangeDirectory(cwd); err != 0) RunTimeError(err);

  door_.RestoreScreenRect(1, 1, 80, 25, saved);
  s.GotoXY(x, y);
  door_.ReturnToScreen(saved, fg, bg, x, y);
}

}  // namespace vek
