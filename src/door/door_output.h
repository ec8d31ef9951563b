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
// The first piece after every wait is what the session's speed carries in a
// frame time. A line that takes pieces at once earns larger ones only once it has taken
// more at once than any buffer between the door and the caller holds
// (kProvenFastBytes): a pseudo-terminal or socket swallows some 20 KB (a pseudo-terminal) or more
// at once whatever the caller reads, and a piece grown on that would hold
// the door, and the sysop's screen, for seconds on a slow caller.
//
// A line that has shown itself slow paces its sends (send_pacer.h): it
// takes a frame's share each frame time. Then the pieces are that share, and
// text the door writes is shown on the sysop's screen a piece at a time as
// the line takes it, so the screen moves on every frame.
//
// While output runs, the sysop's screen is presented at most every
// kFrameMs, also while a send waits for the line to take bytes, so a long
// listing stays live on the sysop's screen whatever the caller's line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "door/ansi_interpreter.h"
#include "door/door_session.h"
#include "platform/process/clock.h"
#include "platform/line/devices.h"
#include "platform/screen/screen_buffer.h"

namespace vek {

class DoorOutput {
 public:
  static constexpr size_t kSendBufferBytes = 16384;
  static constexpr size_t kMinSendBytes = 64;
  static constexpr int kFrameMs = 40;
  // With a keep hook, the screen is noted after each this many bytes.
  static constexpr size_t kKeepBytes = 64;
  static constexpr size_t kProvenFastBytes = 64 * 1024;

  // `line` may be null (a local session); `present` brings the sysop's
  // terminal up to date and may be empty. A `send_buffer` of 0 sends every
  // piece at once.
  DoorOutput(const DoorSession& session, ScreenBuffer& screen, SerialLine* line, Clock& clock,
             std::function<void()> present, size_t send_buffer);
  ~DoorOutput();
  DoorOutput(const DoorOutput&) = delete;
  DoorOutput& operator=(const DoorOutput&) = delete;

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
  // The door has just waited: the sysop's screen is as current as a frame,
  // and the send limit starts again from the session's speed.
  void Waited();

  // The full colour sequence of a PC attribute ("ESC[0;1;33;44m").
  static std::string ColorSequence(uint8_t attr);

  // `wait` runs each time a send waits for the line (after the sysop's
  // screen is presented), `after` after every send to the line.
  void SetSendHooks(std::function<void()> wait, std::function<void()> after) {
    send_wait_ = std::move(wait);
    after_send_ = std::move(after);
  }
  // `keep` notes the screen after every kKeepBytes written, told how many
  // of them wait in the send buffer.
  void SetKeepHook(std::function<void(size_t pending)> keep) { keep_ = std::move(keep); }

 private:
  void SendRemote(std::string_view bytes);
  // Fits the send limit to the line's speed, from a flush of `bytes` that
  // took `ms`.
  void FitToLine(size_t bytes, int64_t ms);
  // Presents the sysop's screen when a frame's time has passed since the last.
  void PaceFrames();
  // Shows `text` on the screen and sends it, in pieces that end where the
  // keep hook notes the screen.
  void ShowAndSend(std::string_view text);

  const DoorSession& session_;
  SerialLine* line_;
  Clock& clock_;
  std::function<void()> present_;
  std::function<void()> send_wait_;
  std::function<void()> after_send_;
  std::function<void(size_t)> keep_;
  size_t since_keep_ = 0;  // bytes written since the screen was last noted
  AnsiInterpreter ansi_;
  std::string buffer_;
  size_t capacity_;
  size_t limit_;
  size_t first_limit_;
  size_t taken_at_once_ = 0;  // bytes the line took without a wait since it last made one
  int64_t last_frame_ms_;
};

}  // namespace vek
