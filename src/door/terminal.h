// The dual terminal: every byte the door shows goes to the sysop's local
// screen (through the local ANSI interpreter) and, in a remote session, to
// the caller's line; every key comes from either end under the session's
// supervision: the status rows and time limits (door/session_status.h), the
// carrier, and the sysop's function keys, which a SysopFunctionKeys carries
// out (door/sysop_controls.h, with the chat and the shell they open).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_output.h"
#include "door/door_session.h"
#include "door/session_status.h"
#include "platform/process/clock.h"
#include "platform/line/devices.h"
#include "platform/line/remote_keys.h"
#include "platform/screen/screen_buffer.h"

namespace vek {

// What the door session runs on. Everything but clock and screen may be
// left empty: no keyboard means no local keys; no line means a local session.
struct DoorDevices {
  Clock* clock = nullptr;
  ScreenBuffer* screen = nullptr;
  LocalKeyboard* keyboard = nullptr;
  SerialLine* line = nullptr;
  // Brings the sysop's real terminal up to date with the screen buffer;
  // called before every key wait and every pause, and during long output.
  std::function<void()> present;
  // Notes the screen as it is, with `pending` bytes of it not yet handed to
  // the line; called after every DoorOutput::kKeepBytes of output, so the
  // sysop's screens can follow a caller who reads behind the door. Left
  // empty, nothing is noted.
  std::function<void(size_t pending)> keep_frame;
  // Bytes gathered for the caller's line before they are sent in one piece
  // (DoorOutput::kSendBufferBytes on a real line); 0 sends every piece at once.
  size_t send_buffer = 0;
  // Blocks until a key or a received byte may be waiting, or the time is up.
  // Left empty, the clock's SleepMs is used.
  std::function<void(int timeout_ms)> wait_for_input;
  // Sets the caller's line to UTF-8 (true) or code page 437 both ways from
  // the next byte on. Left empty, a setting chose the set: it is not asked.
  std::function<void(bool utf8)> set_utf8;
};

// What carries out the sysop's function keys (F6, F7, F9, F10, Home, Alt+D)
// while the door reads keys; without one they are read and dropped.
class SysopFunctionKeys {
 public:
  // `scan` is the key's PC scan code; any other code does nothing.
  virtual void FunctionKey(uint8_t scan) = 0;

 protected:
  ~SysopFunctionKeys() = default;
};

class Door {
 public:
  Door(DoorSession& session, DoorDevices devices);

  DoorSession& Session() { return session_; }
  const DoorSession& Session() const { return session_; }
  ScreenBuffer& Screen() { return *devices_.screen; }
  Clock& GetClock() { return *devices_.clock; }
  SerialLine* Line() { return devices_.line; }
  bool IsRemote() const { return session_.BaudRate != 0; }
  // The status rows and time limits of the session.
  SessionStatus& Status() { return status_; }
  // Who carries out the sysop's function keys from now on (nullptr: nobody).
  void SetFunctionKeys(SysopFunctionKeys* keys) { function_keys_ = keys; }

  // --- Output ---------------------------------------------------------
  void DoorWrite(std::string_view text) { output_.Write(text); }
  void DoorWriteLn(std::string_view text = {}) { output_.WriteLn(text); }
  void DoorSetColor(int foreground, int background) { output_.SetColor(foreground, background); }
  int DoorForeground() const { return output_.Attr() & 0x0F; }
  int DoorBackground() const { return output_.Attr() >> 4; }
  void DoorGotoXY(int column, int row) { output_.GotoXY(column, row); }
  // Clears both screens and homes the cursor, then redraws the status rows.
  void DoorClearScreen();
  // What a clear sends: "ESC[2J" and "ESC[H" with ANSI (xterm-type terminals
  // do not home on the clear alone), else a form feed.
  std::string_view ClearSequence() const;
  void DoorBeep() { output_.Beep(); }
  // Sends what the caller has not been sent yet (see door_output.h).
  void FlushOutput() { output_.Flush(); }
  // The full colour sequence of a PC attribute ("ESC[0;1;33;44m").
  static std::string ColorSequence(uint8_t attr) { return DoorOutput::ColorSequence(attr); }

  // --- Input ----------------------------------------------------------
  bool DoorKeyWaiting();
  // The next key from either end; the caller's cursor and function keys are
  // passed over (they mean nothing where a character is asked for).
  uint8_t DoorGetKey();
  // The same wait, but the caller's cursor and function keys come back as
  // extended keys (their PC scan codes) for the screens that use them.
  RemoteKey DoorGetAnyKey();
  std::string DoorReadLine(int maximum);
  // -1 on time-out, else the byte; ends the program on carrier loss.
  int WaitRemoteByte(int seconds);
  // Throws away keys typed ahead at either end.
  void DrainKeys();
  // Non-blocking looks at each end on its own (the chat needs them apart).
  bool LocalKeyWaiting();
  // A character key from the caller waits (cursor keys before it are dropped).
  bool RemoteByteWaiting();
  // The caller's next character key, at once; 0 when none waits.
  uint8_t ReadRemoteKey();
  // A remote session's line is open and its carrier present.
  bool Carrier();

  // --- Local screen -----------------------------------------------------
  // Absolute coordinates; two bytes a cell, character first.
  void SaveScreenRect(int col1, int row1, int col2, int row2, std::vector<uint8_t>& buffer);
  void RestoreScreenRect(int col1, int row1, int col2, int row2,
                         const std::vector<uint8_t>& buffer);
  // Repaints rows 1-23 to both ends from a saved full screen (after the
  // shell and the chat).
  void RepaintFromBuffer(const std::vector<uint8_t>& buffer);
  // Both screens given the saved full screen back after the shell or the
  // chat: cleared, repainted, the colour `fg` on `bg` and the cursor at
  // `x`, `y` as they were.
  void ReturnToScreen(const std::vector<uint8_t>& saved, int fg, int bg, int x, int y);

  // --- Time ---------------------------------------------------------------
  // A wait no key ends (Delay); the local screen is presented first. A
  // remote session's wait ends as soon as the carrier is gone.
  void WaitMs(int ms);
  // A remote session whose caller has hung up.
  bool HungUp();
  // Sends the caller's output, presents the local screen and waits for
  // input at most `ms`.
  void IdleWait(int ms);
  // Sends the caller's output and brings the sysop's terminal up to date.
  void Present();

  // --- Session end and probes ------------------------------------------
  // A key of the sysop's: a character key is returned; a function key is
  // carried out (by the SysopFunctionKeys set) and gives 0.
  uint8_t SysopKey();
  // Shows `message` on row 23 (after a second's pause with `pause`) and ends
  // the program with exit code 0.
  [[noreturn]] void EndSession(std::string_view message, bool pause);
  bool DetectAnsi();
  // Both probes in one round trip: the RIP probe and the ANSI probe go out
  // together, and a terminal answers them in order, so a cursor-position
  // report with no RIP answer before it means no RIP.
  struct TerminalProbe {
    bool rip = false;
    bool ansi = false;
  };
  TerminalProbe ProbeTerminal();
  // After a terminal has answered the ANSI probe: one more round trip tells
  // a UTF-8 terminal from a single-byte one, and the line speaks that set
  // from then on. Nothing is asked when a setting chose the set.
  void ProbeCharacterSet();
  // The session's exit handler: colour 7/0, port released, status rows gone.
  void ExitHandler();

 private:
  void IdlePass(int32_t& start, int& minute_count);
  // Moves what the caller's line has received into the key decoder.
  void PumpRemoteKeys();
  // A key from the caller waits; without `extended`, cursor and function
  // keys at the front are dropped first.
  bool RemoteKeyWaiting(bool extended);
  // Throws away what the caller typed ahead and sends a terminal probe.
  void SendProbe(std::string_view probe);
  // How long a probe waits for the first byte of its answer.
  int ProbeSeconds() const;
  // The rest of a cursor-position report after its ESC: up to its final
  // "R", or until the line is quiet for a second when it never ends.
  void TakeAnsiAnswer();
  // The column of a cursor-position report whose ESC is in already; -1 when
  // it is no such report.
  int TakeCursorColumn();
  // The rest of a RIP answer after its "R": up to the end of its version
  // text, or until the line is quiet for a second when the text does not
  // follow. Returns ESC when a cursor-position report began instead (the
  // answer to the ANSI probe sent behind), else -1.
  int TakeRipAnswer();
  // While a send waits for the line: the sysop's keys act (F6, F7, Home at
  // once; F9 and the limits end the session, the waiting send dropped; the
  // chat and the shell end the waiting send and open after it), character
  // keys are kept for the door's next read.
  void KeysWhileSending();
  // After a send: a chat or shell the sysop asked for during it opens.
  void AfterSend();
  // The sysop's keyboard with the keys kept during a send in front.
  bool SysopKeyboardWaiting();
  uint8_t ReadSysopKeyboard();

  DoorSession& session_;
  DoorDevices devices_;
  DoorOutput output_;
  RemoteKeyDecoder remote_keys_;
  SessionStatus status_;
  SysopFunctionKeys* function_keys_ = nullptr;
  std::string kept_keys_;       // character keys the sysop typed during a send
  bool in_send_keys_ = false;   // KeysWhileSending runs (no key acts twice)
  uint8_t owed_scan_ = 0;       // a chat or shell key waiting for the send's end
  bool chat_unwaited_ = false;  // the chat's sends are not waited for (see AfterSend)
  int64_t created_ms_ = 0;
};

}  // namespace vek
