// Paces what goes to a line that has shown itself slow, so the sender hands
// it a frame's worth of bytes each frame time instead of a buffer-full each
// time the line makes room. A pseudo-terminal makes room for a writer in
// pieces of some hundred bytes, a couple of times a second at 9600 bit/s:
// unpaced, the door (and the sysop's screen of it) moves twice a second.
//
// The line counts as slow once a write was refused and the line stayed full
// for a frame time, unless it took bytes fast over the second before (a fast
// caller who paused). The pace starts from what the line took over that
// second, and falls to that again whenever a write is refused, always with
// a margin above it: a refused write means the line is full, so the caller
// has what it reads, and the pace keeps it full. When the line takes all it
// is offered for two kRaiseMs, the pace doubles, and again each kRaiseMs,
// so a caller who reads faster than before is soon kept full again. Past
// kFastPerFrame, or after a second without sends, the line is not paced.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/process/clock.h"

namespace vek {

class SendPacer {
 public:
  static constexpr int kFrameMs = 40;
  static constexpr int kRaiseMs = 250;
  static constexpr int kIdleMs = 1000;
  static constexpr size_t kMinPerFrame = 16;
  static constexpr size_t kFastPerFrame = 2048;
  // The most a paced line is offered in one write. A pseudo-terminal keeps
  // each write in a buffer of its own size (whole 256 bytes at least) and
  // makes room only as whole buffers are read: small writes let it make room
  // in small steps.
  static constexpr size_t kPiece = 256;

  explicit SendPacer(Clock& clock);

  // Bytes the line may be offered now: all of them when it is not paced, 0
  // once this frame's share has gone.
  size_t Allowance();
  // Milliseconds until the next frame's share.
  int MsToNextFrame();
  // The line took `bytes` of what it was offered.
  void Took(size_t bytes);
  // The line took none of what it was offered (its buffer is full).
  void Refused();

  bool Paced() const { return paced_; }
  // Bytes a frame while paced; 0 when not.
  size_t PerFrame() const { return paced_ ? pace_ : 0; }

 private:
  static constexpr int kBucketMs = 100;
  // The pace is kept this much above what the line took.
  static constexpr size_t kMarginPercent = 125;
  static constexpr int kBuckets = 10;  // the take rate is over the last second

  // Bytes a frame the line took over the second up to `until` (over the
  // time since it began taking, when that is less), with the margin.
  size_t TakenPerFrame(int64_t until) const;

  Clock& clock_;
  bool paced_ = false;
  size_t pace_ = 0;
  size_t left_ = 0;  // of this frame's share
  int64_t frame_start_ = 0;
  int64_t refused_since_ = -1;  // start of the refusal the line is in, or -1
  int64_t last_refusal_ = 0;
  int64_t last_raise_ = 0;
  int64_t last_activity_ = 0;
  struct Bucket {
    int64_t start = -1;
    size_t bytes = 0;
  };
  std::array<Bucket, kBuckets> taken_{};
};

// Keeps what waits below the door (the unsent and unacknowledged bytes of
// a TCP socket's send queue) to about a second of what the caller reads, so
// the sysop's screens stay with the caller. The caller's pace is what left
// the queue over the last second; whenever the queue ran empty while the
// door had more to send, the door was the slower one and the limit doubles
// (at most every kBucketMs), so the caller is never held up by it.
class QueueLimit {
 public:
  static constexpr size_t kMinBytes = 512;
  static constexpr size_t kStartBytes = 4096;
  static constexpr size_t kMaxBytes = 1 << 20;

  explicit QueueLimit(Clock& clock) : clock_(clock) {}

  // `queued` bytes wait below now: how many more may go.
  size_t Room(size_t queued);
  // `bytes` went below.
  void Sent(size_t bytes) { sent_since_ += bytes; }
  size_t Limit() const { return limit_; }

 private:
  static constexpr int kBucketMs = 100;
  static constexpr int kBuckets = 10;

  Clock& clock_;
  size_t limit_ = kStartBytes;
  size_t last_queued_ = 0;
  size_t sent_since_ = 0;
  int64_t watching_since_ = -1;  // the start of the current run of observations
  int64_t last_seen_ = -1;
  int64_t last_raise_ = -1;
  struct Bucket {
    int64_t start = -1;
    size_t bytes = 0;
  };
  std::array<Bucket, kBuckets> drained_{};
};

}  // namespace vek
