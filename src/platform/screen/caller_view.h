// The sysop's screens show what the caller has been sent, not what the door
// has written: where the line holds much that its caller has not read yet
// (a pseudo-terminal's buffer), each frame is kept with the count of bytes
// the door had written when it was made, and the screens show the newest
// frame the caller's read count has reached. The frames are kept back to
// what the caller has read for certain, as the count is an estimate that
// may fall back that far. The rows below the caller's part (the door's own
// status rows) are always shown as they are now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/screen/presenter.h"

namespace vek {

class CallerView {
 public:
  // Frames kept at most; with more the oldest go.
  static constexpr size_t kMaxFrames = 1024;

  // Rows from `live_from_row` down are the door's own, never held back.
  explicit CallerView(int live_from_row) : live_from_row_(live_from_row) {}

  // The frame to show of `now` (the screen as it is), which the door made
  // with `written` bytes handed to the line, the caller having read `read`
  // of them by the estimate and `read_at_least` for certain.
  Frame Show(const Frame& now, uint64_t written, uint64_t read, uint64_t read_at_least);
  // Keeps `now` as what the caller sees once `written` bytes are read.
  void Keep(const Frame& now, uint64_t written);
  // Whether the caller has frames still to reach.
  bool Behind() const { return !kept_.empty() && read_ < kept_.back().written; }

 private:
  struct Kept {
    uint64_t written;
    Frame frame;
  };
  int live_from_row_;
  uint64_t read_ = 0;
  // Oldest first; the first is the newest the caller has read for certain.
  std::deque<Kept> kept_;
};

}  // namespace vek
