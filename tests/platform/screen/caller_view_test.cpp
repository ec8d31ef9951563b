#include "platform/screen/caller_view.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

// A frame whose first cell carries `mark` and whose status row (24) `status`.
Frame Marked(char mark, char status = 's') {
  Frame f;
  f.cells[0].ch = static_cast<uint8_t>(mark);
  f.cells[23 * ScreenBuffer::kCols].ch = static_cast<uint8_t>(status);
  f.cursor_row = 5;
  return f;
}

char MarkOf(const Frame& f) { return static_cast<char>(f.cells[0].ch); }

TEST(CallerView, ShowsTheNewestFrameTheCallerHasReached) {
  CallerView view(24);
  view.Keep(Marked('a'), 100);
  view.Keep(Marked('b'), 200);
  view.Keep(Marked('c'), 300);
  struct Step {
    uint64_t read;
    uint64_t floor;
    char shown;
  };
  // The estimate may fall back, never below the floor: the frames it can
  // fall back to are kept.
  const Step steps[] = {{50, 0, 'a'},   {150, 0, 'a'},  {250, 100, 'b'},
                        {160, 100, 'a'}, {299, 200, 'b'}, {300, 200, 'c'}};
  for (const Step& s : steps) {
    Frame shown = view.Show(Marked('d'), 400, s.read, s.floor);
    EXPECT_EQ(MarkOf(shown), s.shown) << s.read;
    EXPECT_TRUE(view.Behind());
  }
  EXPECT_EQ(MarkOf(view.Show(Marked('d'), 400, 400, 300)), 'd');
  EXPECT_FALSE(view.Behind());
}

TEST(CallerView, TheStatusRowsAndTheirCursorAreAlwaysTheDoorsOwn) {
  CallerView view(24);
  view.Keep(Marked('a', 'x'), 100);
  Frame now = Marked('b', 'y');
  now.cursor_row = 24;
  now.cursor_col = 7;
  Frame shown = view.Show(now, 200, 100, 0);
  EXPECT_EQ(MarkOf(shown), 'a');
  EXPECT_EQ(shown.cells[23 * ScreenBuffer::kCols].ch, 'y');
  EXPECT_EQ(shown.cursor_row, 24);
  EXPECT_EQ(shown.cursor_col, 7);
}

TEST(CallerView, AFrameOfTheSameCountReplacesTheOneBefore) {
  CallerView view(24);
  view.Keep(Marked('a'), 100);
  view.Keep(Marked('b'), 100);  // the screen changed, nothing more was sent
  EXPECT_EQ(MarkOf(view.Show(Marked('c'), 200, 150, 0)), 'b');
}

}  // namespace
}  // namespace vek
