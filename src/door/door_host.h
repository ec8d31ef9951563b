#pragma once
// The real devices a door session runs on in a process of its own: the
// system clock, the caller's line, and the sysop's terminal (the screen
// drawn when standard output is a terminal, keys read when standard input is
// one), with the Door built on them. Finish() gives every device back, the
// sysop's terminal in the mode it had, at every end.
//
// The caller's line is one of three links: the serial port of the session
// (COM1-4), the door's own standard input and output (a BBS or a TCP bridge
// that runs native doors; there is then no local console at all), or a
// connected socket the BBS handed over. Telnet and UTF-8 sit on the link,
// so the Door sees the same line on each.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/door_session.h"
#include "door/startup_console.h"
#include "door/sysop_controls.h"
#include "door/terminal.h"
#include "platform/process/clock.h"
#include "platform/line/keyboard.h"
#include "platform/screen/caller_view.h"
#include "platform/screen/presenter.h"
#include "platform/screen/screen_buffer.h"
#include "platform/seat/node_lock.h"
#include "platform/seat/seat.h"
#include "platform/line/serial_line.h"
#include "platform/line/stream_line.h"
#include "platform/screen/tty.h"
#include "platform/line/utf8_line.h"

namespace vek {

enum class LinkKind {
  kSerial,  // the session's COM port
  kStdio,   // standard input and output
  kSocket,  // the session's socket (DOOR32.SYS)
};

// The most sessions that take a number of their own (a logon on a link)
// at once in one door directory: nodes 1 to this.
inline constexpr int kMaxLinkNodes = 99;

struct LinkChoice {
  LinkKind kind = LinkKind::kSerial;
  bool telnet = false;  // the link speaks telnet (always on a socket)
  // The caller's character set as a setting forces it; kUnknown: found per
  // caller by asking the terminal (code page 437 when it does not answer).
  CharacterSet charset = CharacterSet::kUnknown;
};

// Takes the link switches out of the command-line parameters: "--stdio"
// (the caller on standard input and output), "--telnet" (with --stdio: the
// bridge passes telnet through), "--utf8" (the caller's terminal speaks
// UTF-8; also the environment variable VEKOIL_UTF8 set to 1) and "--cp437"
// (it speaks code page 437; also VEKOIL_UTF8 set to 0). Any other parameter
// starting with "--" lands in `unknown`.
LinkChoice TakeLinkSwitches(std::vector<std::string>& params, std::string& unknown);

class DoorHost {
 public:
  DoorSession session;

  explicit DoorHost(LinkChoice link = {});

  const LinkChoice& Link() const { return link_; }
  // Takes the session's socket (after the drop file named one).
  void UseSocket();

  // Opens the caller's line: the serial port at its locked or connect speed,
  // 8N1, or the stdio or socket link (telnet negotiated when the door owns
  // the connection). False when the port does not open (LineError() says why).
  bool OpenLine();
  std::string LineError() const;

  // The start-up console on the stdio link, where the caller is the only one
  // there: lines go to the caller (and to standard error for the BBS's log),
  // a logon's name is typed by the caller with echo. Open the line first.
  StartupConsole LinkConsole();

  // A logon on a link has no drop file to number its node: the session takes
  // the lowest node from 1 that no running door holds, held by the node's
  // lock until the door ends, so its activity log, seat and every per-node
  // file are its own. When every number up to kMaxLinkNodes is held the
  // start-up ends with a line to the caller; when the seat directory cannot
  // be had the session keeps node 0 and standard error says why.
  void ClaimNode(StartupConsole& console);

  // Takes the sysop's terminal (none on the stdio link), opens the node's
  // sysop seat, builds the session's Door on the devices and clears the
  // screen with the status rows drawn.
  Door& Attach();

  // A session that ended before the caller's goodbye (a hang-up, the
  // keyboard time-out, its time used up, the sysop's F9) says so in one line
  // on standard error with its node and caller, for the BBS's log or the
  // journal (not on the sysop's own terminal, which saw it end). Call it
  // before Finish, while the line still tells whether the caller is there.
  void ReportEarlyEnd();

  // The session's exit handler, the port closed, the seat given up, the
  // terminal restored.
  void Finish();

  // The node's status as a seat tells a list request: "name=value" lines.
  std::string SeatStatus();

 private:
  void UseStream(int in_fd, int out_fd, bool telnet);
  void WrapCharset();
  void WaitForInput(int ms);
  // The door's screen on the sysop's terminal and the seat, as far as the
  // caller has read it.
  void PresentScreens();
  std::optional<std::string> ReadLinkLine();

  LinkChoice link_;
  Clock& clock_;
  ScreenBuffer screen_;
  TtySerialLine serial_;
  std::unique_ptr<StreamLine> stream_;
  std::unique_ptr<Utf8Line> utf8_;
  SerialLine* line_;  // the line the Door talks on
  std::unique_ptr<RawModeGuard> raw_;
  std::unique_ptr<TtyKeyboard> keyboard_;
  std::unique_ptr<TerminalPresenter> presenter_;
  NodeLock node_lock_;  // the number ClaimNode took, held for the session's life
  std::unique_ptr<Seat> seat_;
  std::unique_ptr<TerminalPresenter> seat_presenter_;
  // The caller's part of the screen: rows 1-23, above the status rows.
  CallerView caller_view_{24};
  std::unique_ptr<LocalKeyboard> sysop_keys_;  // the terminal's and the seat's keys as one
  std::unique_ptr<Door> door_;
  std::unique_ptr<SysopControls> controls_;  // the sysop's function keys on door_
};

}  // namespace vek
