#include "door/door_output.h"

#include <algorithm>
#include <utility>

namespace vek {
namespace {

// ANSI colour digit of each PC colour (low three bits).
constexpr char kAnsiOfPc[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// The colour sequence of `attr` written into `out`; its length. The longest,
// "ESC[0;5;1;37;41m", takes 16 bytes.
size_t ColorSequenceInto(uint8_t attr, char (&out)[16]) {
  size_t n = 0;
  for (char c : {'\x1b', '[', '0'}) out[n++] = c;
  if (attr & 0x80) {
    out[n++] = ';';
    out[n++] = '5';
  }
  if (attr & 0x08) {
    out[n++] = ';';
    out[n++] = '1';
  }
  out[n++] = ';';
  out[n++] = '3';
  out[n++] = kAnsiOfPc[attr & 0x07];
  out[n++] = ';';
  out[n++] = '4';
  out[n++] = kAnsiOfPc[(attr >> 4) & 0x07];
  out[n++] = 'm';
  return n;
}

}  // namespace

DoorOutput::DoorOutput(const DoorSession& session, ScreenBuffer& screen, SerialLine* line,
                       Clock& clock, std::function<void()> present, size_t send_buffer)
    : session_(session),
      line_(line),
      clock_(clock),
      present_(std::move(present)),
      ansi_(screen),
      capacity_(send_buffer),
      limit_(send_buffer),
      last_frame_ms_(clock.MonotonicMs()) {
  buffer_.reserve(capacity_ * 2);
  // What the session's speed (bits a second, ten to a byte) carries in a frame time.
  size_t per_frame = session.BaudRate > 0
                         ? static_cast<size_t>(session.BaudRate) / 10 * kFrameMs / 1000
                         : 0;
  first_limit_ = std::clamp(per_frame, std::min(kMinSendBytes, capacity_), capacity_);
  limit_ = first_limit_;
  if (line_ != nullptr) {
    line_->SetSendWaitHook([this] {
      PaceFrames();
      if (send_wait_) send_wait_();
    });
  }
}

DoorOutput::~DoorOutput() {
  if (line_ != nullptr) line_->SetSendWaitHook(nullptr);
}

std::string DoorOutput::ColorSequence(uint8_t attr) {
  char seq[16];
  return std::string(seq, ColorSequenceInto(attr, seq));
}

void DoorOutput::SendRemote(std::string_view bytes) {
  if (session_.BaudRate == 0 || line_ == nullptr || !line_->IsOpen()) return;
  buffer_.append(bytes);
  if (buffer_.size() >= limit_) Flush();
}

void DoorOutput::Flush() {
  if (buffer_.empty()) {
    // A send of the line's own (a telnet answer) may have waited with a
    // chat or shell key owed: the next flush, even of nothing, pays it.
    if (after_send_) after_send_();
    return;
  }
  // The piece leaves the buffer before it is sent: what the send's wait
  // hook writes (a session's last line) gathers afresh behind it.
  std::string piece;
  piece.swap(buffer_);
  if (line_ != nullptr && line_->IsOpen()) {
    int64_t start = clock_.MonotonicMs();
    line_->ComSendBytes(piece);
    if (size_t paced = line_->PacedBytes(); paced > 0) {
      // The line sends a frame's share each frame time: a piece of that
      // size moves the door, and the sysop's screen, on every frame.
      limit_ = std::min(paced, capacity_);
      taken_at_once_ = 0;
    } else {
      FitToLine(piece.size(), clock_.MonotonicMs() - start);
    }
  }
  if (after_send_) after_send_();
}

// A line that took the bytes at once earns a larger piece next time; a slow
// one gets what it carries in a frame time, so frames keep their pace.
void DoorOutput::FitToLine(size_t bytes, int64_t ms) {
  if (ms < 2) {
    taken_at_once_ += bytes;
    if (taken_at_once_ >= kProvenFastBytes) {
      limit_ = std::min(capacity_, std::max(limit_ * 2, std::min(kMinSendBytes, capacity_)));
    }
  } else {
    taken_at_once_ = 0;
    limit_ = std::clamp(bytes * kFrameMs / static_cast<size_t>(ms), std::min(kMinSendBytes, capacity_),
                        capacity_);
  }
}

void DoorOutput::Write(std::string_view text) {
  // On a paced line the text goes in the pieces the line takes in a frame,
  // each shown on the sysop's screen as it goes, so the screen moves on
  // every frame rather than a whole line at a time.
  size_t paced = line_ != nullptr && session_.BaudRate != 0 && capacity_ > 0 ? line_->PacedBytes() : 0;
  if (paced > 0) limit_ = std::min(paced, capacity_);
  while (paced > 0 && text.size() > 1 && buffer_.size() + text.size() > limit_) {
    size_t piece = limit_ > buffer_.size() ? limit_ - buffer_.size() : 1;
    ShowAndSend(text.substr(0, piece));
    PaceFrames();
    text.remove_prefix(std::min(piece, text.size()));
  }
  ShowAndSend(text);
  PaceFrames();
}

void DoorOutput::ShowAndSend(std::string_view text) {
  if (!keep_) {
    ansi_.Write(text);
    SendRemote(text);
    return;
  }
  while (!text.empty()) {
    std::string_view piece = text.substr(0, kKeepBytes - since_keep_);
    ansi_.Write(piece);
    SendRemote(piece);
    text.remove_prefix(piece.size());
    since_keep_ += piece.size();
    if (since_keep_ >= kKeepBytes) {
      since_keep_ = 0;
      keep_(buffer_.size());
    }
  }
}

void DoorOutput::WriteLn(std::string_view text) {
  Write(text);
  uint8_t attr = ansi_.Attr();
  SetColor(7, 0);
  ShowAndSend("\r\n");
  SetColor(attr % 16, attr / 16);
}

void DoorOutput::SetColor(int foreground, int background) {
  if (!session_.AnsiEnabled) return;
  char seq[16];
  std::string_view text(seq, ColorSequenceInto(static_cast<uint8_t>(foreground + 16 * background), seq));
  ShowAndSend(text);
}

void DoorOutput::GotoXY(int column, int row) {
  if (!session_.AnsiEnabled) return;
  Write("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void DoorOutput::Beep() {
  if (session_.BaudRate != 0) {
    SendRemote("\x07");
    Flush();
  } else {
    ansi_.LocalAnsiPut(0x07);
  }
}

void DoorOutput::Present() {
  if (present_) present_();
  last_frame_ms_ = clock_.MonotonicMs();
}

void DoorOutput::Waited() {
  last_frame_ms_ = clock_.MonotonicMs();
  // What the caller reads next may come slower than what came before: the
  // next output starts again from the session's speed.
  limit_ = first_limit_;
  taken_at_once_ = 0;
}

void DoorOutput::PaceFrames() {
  if (!present_) return;
  if (clock_.MonotonicMs() - last_frame_ms_ >= kFrameMs) Present();
}

}  // namespace vek
