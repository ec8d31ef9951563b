// The output side of the dual terminal: every byte the door shows goes
// through the local ANSI interpreter to the sysop's screen and, in a remote
// session, into one send buffer for the caller's line.
//
// The send buffer goes out in one ComSendBytes when the door is about to
// look at input or wait, when it beeps, before it runs a program, at its end,
// and whenever it holds as much as the line takes in one frame time (at
// most kSendBufferBytes, at least kMinSendBytes): so the caller's screen
// trails the sysop's little on a slow line, and a fast one gets few large
// writes. The line still applies flow control and the send budget to every
// byte of it.
//
// While output runs without a wait, the sysop's screen is presented at most
// every kFrameMs, so a long listing stays live on the local screen too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "door/ansi_interpreter.h"
#include "door/door_session.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/screen_buffer.h"

namespace vek {

class DoorOutput {
 public:
  static constexpr size_t kSendBufferBytes = 16384;
  static constexpr size_t kMinSendBytes = 64;
  static constexpr int kFrameMs = 40;

  // `line` may be null (a local session); `present` brings the sysop's
  // terminal up to date and may be empty. A `send_buffer` of 0 sends every
  // piece at once.
  DoorOutput(const DoorSession& session, ScreenBuffer& screen, SerialLine* line, Clock& clock,
             std::function<void()> present, size_t send_buffer);

  void Write(std::string_view text);
  // Text, then the line end in colour 7/0 and the colour in force put back.
  void WriteLn(std::string_view text);
  // Nothing at either end when the caller has no ANSI.
  void SetColor(int foreground, int background);
  void GotoXY(int column, int row);
  // Remote: BEL to the caller only, sent at once; local: the console bell.
  void Beep();
  uint8_t Attr() const { return ansi_.Attr(); }

  // Sends what the buffer holds to the caller's line now.
  void Flush();
  // What the caller has not been sent yet, and how much is sent in one piece
  // on this line.
  size_t Pending() const { return buffer_.size(); }
  size_t SendLimit() const { return limit_; }
  // Brings the sysop's terminal up to date now.
  void Present();
  // The door has just waited: the sysop's screen is as current as a frame.
  void Waited();

  // The full colour sequence of a PC attribute ("ESC[0;1;33;44m").
  static std::string ColorSequence(uint8_t attr);

 private:
  void SendRemote(std::string_view bytes);
  // Fits the send limit to the line's speed, from a flush of `bytes` that
  // took `ms`.
  void FitToLine(size_t bytes, int64_t ms);
  // Presents the sysop's screen when a frame's time has passed since the last.
  void PaceFrames();

  const DoorSession& session_;
  SerialLine* line_;
  Clock& clock_;
  std::function<void()> present_;
  AnsiInterpreter ansi_;
  std::string buffer_;
  size_t capacity_;
  size_t limit_;
  int64_t last_frame_ms_;
};

}  // namespace vek
