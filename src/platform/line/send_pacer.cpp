#include "platform/line/send_pacer.h"

#include <algorithm>
#include <limits>

namespace vek {

SendPacer::SendPacer(Clock& clock) : clock_(clock) {}

size_t SendPacer::TakenPerFrame(int64_t now) const {
  size_t bytes = 0;
  int64_t first = now;
  for (const Bucket& b : taken_) {
    if (b.start < 0 || b.start <= now - kBuckets * kBucketMs || b.start > now || b.bytes == 0) {
      continue;
    }
    bytes += b.bytes;
    first = std::min(first, b.start);
  }
  int64_t span = std::max<int64_t>(now - first, kBucketMs);
  return static_cast<size_t>(static_cast<int64_t>(bytes) * kFrameMs / span) * kMarginPercent / 100;
}

size_t SendPacer::Allowance() {
  int64_t now = clock_.MonotonicMs();
  if (paced_ && now - last_activity_ >= kIdleMs) paced_ = false;
  last_activity_ = now;
  if (!paced_) return std::numeric_limits<size_t>::max();
  if (now - frame_start_ >= kFrameMs) {
    frame_start_ = now;
    if (refused_since_ < 0 && now - last_refusal_ >= 2 * kRaiseMs && now - last_raise_ >= kRaiseMs) {
      pace_ *= 2;
      last_raise_ = now;
      if (pace_ >= kFastPerFrame) {
        paced_ = false;
        return std::numeric_limits<size_t>::max();
      }
    }
    left_ = pace_;
  }
  return std::min(left_, kPiece);
}

int SendPacer::MsToNextFrame() {
  int64_t left = frame_start_ + kFrameMs - clock_.MonotonicMs();
  return static_cast<int>(std::clamp<int64_t>(left, 1, kFrameMs));
}

void SendPacer::Took(size_t bytes) {
  int64_t now = clock_.MonotonicMs();
  // A refusal counts while the sender keeps trying; one it gave up on long
  // ago (its send dropped) says nothing about the line now.
  if (now - last_activity_ >= kIdleMs) refused_since_ = -1;
  last_activity_ = now;
  int64_t start = now - now % kBucketMs;
  Bucket& b = taken_[static_cast<size_t>(now / kBucketMs) % kBuckets];
  if (b.start != start) b = Bucket{start, 0};
  b.bytes += bytes;
  if (paced_) {
    left_ -= std::min(left_, bytes);
    if (refused_since_ >= 0) last_refusal_ = now;
  } else if (refused_since_ >= 0 && now - refused_since_ >= kFrameMs &&
             TakenPerFrame(refused_since_) < kFastPerFrame) {
    // The line stayed full for a frame time: it is slow, unless it had been
    // taking bytes fast before (a fast caller who paused).
    paced_ = true;
    pace_ = std::max(TakenPerFrame(refused_since_), kMinPerFrame);
    frame_start_ = now;
    left_ = 0;
    last_refusal_ = last_raise_ = now;
  }
  refused_since_ = -1;
}

void SendPacer::Refused() {
  int64_t now = clock_.MonotonicMs();
  last_activity_ = now;
  if (refused_since_ >= 0) return;  // the same refusal, waited on again
  refused_since_ = now;
  if (!paced_) return;
  last_refusal_ = now;
  // A full line holds what its caller reads for a while: the pace may fall
  // to a margin above what the line took over the last second, no lower.
  pace_ = std::max(std::min(pace_, TakenPerFrame(now)), kMinPerFrame);
  if (pace_ >= kFastPerFrame) paced_ = false;
}

size_t QueueLimit::Room(size_t queued) {
  const int64_t now = clock_.MonotonicMs();
  // A second without a look: what is known of the caller's pace is old.
  if (last_seen_ < 0 || now - last_seen_ > 1000) {
    drained_ = {};
    watching_since_ = now;
    last_queued_ = queued;
    sent_since_ = 0;
  }
  last_seen_ = now;
  const size_t before = last_queued_ + sent_since_;
  const size_t drained = before > queued ? before - queued : 0;
  Bucket& b = drained_[static_cast<size_t>((now / kBucketMs) % kBuckets)];
  const int64_t start = now / kBucketMs * kBucketMs;
  if (b.start != start) b = Bucket{start, 0};
  b.bytes += drained;
  const bool ran_empty = queued == 0 && before > 0;
  last_queued_ = queued;
  sent_since_ = 0;
  if (ran_empty) {
    if (last_raise_ < 0 || now - last_raise_ >= kBucketMs) {
      limit_ = std::min(limit_ * 2, kMaxBytes);
      last_raise_ = now;
    }
  } else if (now - watching_since_ >= 1000) {
    // A second's worth of what the caller took, never more than the limit.
    size_t second = 0;
    for (const Bucket& d : drained_) {
      if (d.start > now - kBuckets * kBucketMs) second += d.bytes;
    }
    limit_ = std::clamp(second, kMinBytes, limit_);
  }
  return queued >= limit_ ? 0 : limit_ - queued;
}

}  // namespace vek
