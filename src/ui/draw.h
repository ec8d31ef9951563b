// Drawing on the console cells: text at a place, filled areas, framed
// boxes with a title, and saving a part of the screen to put it back later.
// Positions are column and row from 1; everything is clipped to 80x25.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/screen_buffer.h"

namespace vek::ui {

struct Rect {
  int left = 1;
  int top = 1;
  int right = ScreenBuffer::kCols;
  int bottom = ScreenBuffer::kRows;

  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  bool operator==(const Rect&) const = default;
};

inline constexpr Rect kFullScreen{};

// Writes CP437 text as glyphs (control bytes too) from column, row on.
void WriteAt(ScreenBuffer& screen, int col, int row, uint8_t attr, std::string_view text);
// Writes text centred between columns left and right on a row.
void CentreAt(ScreenBuffer& screen, int row, int left, int right, uint8_t attr,
              std::string_view text);
// The column at which text of `length` starts when centred between left and right.
int CentreColumn(int left, int right, size_t length);
// Fills an area with one character in one attribute.
void Fill(ScreenBuffer& screen, const Rect& area, uint8_t ch, uint8_t attr);

enum class Border { kSingle, kDouble };

// A framed box: the frame on the area's outer cells, the inside cleared, the
// title (if any) centred on the top line. All in one attribute.
void DrawBox(ScreenBuffer& screen, const Rect& area, uint8_t attr, std::string_view title = {},
             Border border = Border::kDouble);

// A saved part of the screen with the cursor and the attribute in force;
// Restore() puts all of it back.
class SavedRegion {
 public:
  explicit SavedRegion(const ScreenBuffer& screen, const Rect& area = kFullScreen);
  void Restore(ScreenBuffer& screen) const;

 private:
  Rect area_;
  std::vector<Cell> cells_;
  int window_top_;
  int window_bottom_;
  int cursor_col_;
  int cursor_row_;
  uint8_t attr_;
  bool cursor_visible_;
};

// The screen rows top..bottom as UTF-8 text, one line each, joined by "\n":
// the golden form tests compare with.
std::string ScreenText(const ScreenBuffer& screen, int top = 1, int bottom = ScreenBuffer::kRows);

}  // namespace vek::ui
