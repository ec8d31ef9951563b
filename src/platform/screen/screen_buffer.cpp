/*
 * Bytes go through Put, which acts on control codes and passes the rest on to be stored at the
 * cursor. Wrapping and line feeds move the cursor, and at the window's bottom they scroll the
 * window. The cursor stays within columns 1-80 and, in absolute rows, within the window.
 */
#include "platform/screen/screen_buffer.h"

#include <algorithm>

namespace vek {

ScreenBuffer::ScreenBuffer() {
  cells_.fill(Cell{});
  for (int r = 0; r < kRows; ++r) rows_[r] = static_cast<uint8_t>(r);
}

void ScreenBuffer::FillRow(int row, int from_col, Cell cell) {
  Cell* start = &At(1, row);
  std::fill(start + (from_col - 1), start + kCols, cell);
}

// A window that does not fit is ignored; the old one and the cursor stay.
void ScreenBuffer::SetWindow(int top, int bottom) {
  if (top < 1 || bottom > kRows || top > bottom) return;
  top_ = top;
  bottom_ = bottom;
  col_ = 1;
  row_ = top_;
}

void ScreenBuffer::GotoXY(int col, int row) {
  // With the window's top at 3, row 2 is screen row 4.
  int abs_row = top_ + row - 1;
  if (col < 1 || col > kCols || row < 1 || abs_row > bottom_) return;
  col_ = col;
  row_ = abs_row;
}

void ScreenBuffer::Put(uint8_t ch) {
  switch (ch) {
    case '\r':
      col_ = 1;
      return;
    case '\n':
      LineFeed();
      return;
    case 0x07:
      ++beeps_;
      return;
    case 0x08:
      if (col_ > 1) --col_;
      return;
    default:
      PutGlyph(ch);
  }
}

void ScreenBuffer::PutGlyph(uint8_t ch) {
  At(col_, row_) = Cell{ch, attr_};
  // Wraps at once, so a glyph in the window's bottom right cell scrolls it.
  if (++col_ > kCols) {
    col_ = 1;
    LineFeed();
  }
}

void ScreenBuffer::PutGlyphs(const uint8_t* glyphs, size_t count) {
  while (count > 0) {
    // At least 1, so every pass advances: from column 79 two cells fit.
    size_t room = static_cast<size_t>(kCols - col_ + 1);
    size_t part = std::min(room, count);
    Cell* cell = &At(col_, row_);
    for (size_t i = 0; i < part; ++i) cell[i] = Cell{glyphs[i], attr_};
    glyphs += part;
    count -= part;
    col_ += static_cast<int>(part);
    if (col_ > kCols) {
      col_ = 1;
      LineFeed();
    }
  }
}

void ScreenBuffer::LineFeed() {
  if (row_ < bottom_) {
    ++row_;
  } else {
    ScrollWindowUp();
  }
}

// The window's rows move up in one step (their order rotates); the row that
// comes in at the bottom is blank.
void ScreenBuffer::ScrollWindowUp() {
  // For window rows 1-3 the order 0,1,2 becomes 1,2,0: the old top row's cells are now at the
  // bottom and must be blanked.
  std::rotate(rows_.begin() + (top_ - 1), rows_.begin() + top_, rows_.begin() + bottom_);
  FillRow(bottom_, 1, Cell{' ', attr_});
}

void ScreenBuffer::ClearWindow() {
  for (int r = top_; r <= bottom_; ++r) FillRow(r, 1, Cell{' ', attr_});
  col_ = 1;
  row_ = top_;
}

void ScreenBuffer::ClearToEndOfLine() { FillRow(row_, col_, Cell{' ', attr_}); }

std::string ScreenBuffer::RowText(int row) const {
  std::string text;
  text.reserve(kCols);
  for (int c = 1; c <= kCols; ++c) text.push_back(static_cast<char>(At(c, row).ch));
  return text;
}

}  // namespace vek
