#include "platform/screen/caller_view.h"

#include <algorithm>

namespace vek {

void CallerView::Keep(const Frame& now, uint64_t written) {
  // A frame made with more written than the one before it is kept; one of
  // the same count replaces it (the door changed the screen without sending).
  if (!kept_.empty() && kept_.back().written >= written) {
    kept_.back().frame = now;
  } else {
    kept_.push_back({written, now});
    if (kept_.size() > kMaxFrames) kept_.pop_front();
  }
}

Frame CallerView::Show(const Frame& now, uint64_t written, uint64_t read,
                       uint64_t read_at_least) {
  read_ = read;
  Keep(now, written);
  while (kept_.size() > 1 && kept_[1].written <= read_at_least) kept_.pop_front();
  if (read >= written) return now;
  // The newest frame the caller has reached; a caller behind every kept
  // frame is shown the oldest.
  auto reached = std::find_if(kept_.rbegin(), kept_.rend(),
                              [read](const Kept& k) { return k.written <= read; });
  Frame shown = reached == kept_.rend() ? kept_.front().frame : reached->frame;
  const auto live = static_cast<std::ptrdiff_t>(
      std::clamp(live_from_row_ - 1, 0, ScreenBuffer::kRows) * ScreenBuffer::kCols);
  std::copy(now.cells.begin() + live, now.cells.end(), shown.cells.begin() + live);
  if (now.cursor_row >= live_from_row_) {
    shown.cursor_col = now.cursor_col;
    shown.cursor_row = now.cursor_row;
    shown.cursor_visible = now.cursor_visible;
  }
  return shown;
}

}  // namespace vek
