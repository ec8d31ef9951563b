#include "platform/screen/screen_buffer.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

TEST(ScreenBuffer, WritesWrapAndScrollInsideTheWindow) {
  ScreenBuffer s;
  s.SetWindow(1, 23);
  s.GotoXY(80, 23);
  s.Put('x');  // column 80 of the last row: wraps and scrolls rows 1-23
  EXPECT_EQ(s.At(80, 22).ch, 'x');
  EXPECT_EQ(s.WhereX(), 1);
  EXPECT_EQ(s.WhereY(), 23);
  EXPECT_EQ(s.At(1, 24).ch, ' ');  // the status rows are outside the window
}

TEST(ScreenBuffer, MovesOutsideTheWindowAreIgnored) {
  ScreenBuffer s;
  s.SetWindow(1, 23);
  s.GotoXY(5, 6);
  s.GotoXY(81, 1);
  s.GotoXY(1, 24);
  EXPECT_EQ(s.WhereX(), 5);
  EXPECT_EQ(s.WhereY(), 6);
}

}  // namespace
}  // namespace vek
