#include "platform/screen_buffer.h"

namespace vek {

ScreenBuffer::ScreenBuffer() { cells_.fill(Cell{}); }

void ScreenBuffer::SetWindow(int top, int bottom) {
  if (top < 1 || bottom > kRows || top > bottom) return;
  top_ = top;
  bottom_ = bottom;
  col_ = 1;
  row_ = top_;
}

void ScreenBuffer::GotoXY(int col, int row) {
  // With a window of rows 5 to 20, row 3 is screen row 7.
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
  // The wrap happens as soon as column 80 is written, so col_ never rests at 81; on the window's
  // last row this scrolls at once.
  if (++col_ > kCols) {
    col_ = 1;
    LineFeed();
  }
}

void ScreenBuffer::LineFeed() {
  if (row_ < bottom_) {
    // The column stays; only CR or a wrap returns it to 1.
    ++row_;
  } else {
    ScrollWindowUp();
  }
}

void ScreenBuffer::ScrollWindowUp() {
  for (int r = top_; r < bottom_; ++r) {
    for (int c = 1; c <= kCols; ++c) At(c, r) = At(c, r + 1);
  }
  for (int c = 1; c <= kCols; ++c) At(c, bottom_) = Cell{' ', attr_};
}

void ScreenBuffer::ClearWindow() {
  for (int r = top_; r <= bottom_; ++r) {
    for (int c = 1; c <= kCols; ++c) At(c, r) = Cell{' ', attr_};
  }
  col_ = 1;
  row_ = top_;
}

void ScreenBuffer::ClearToEndOfLine() {
  for (int c = col_; c <= kCols; ++c) At(c, row_) = Cell{' ', attr_};
}

std::string ScreenBuffer::RowText(int row) const {
  std::string text;
  text.reserve(kCols);
  for (int c = 1; c <= kCols; ++c) text.push_back(static_cast<char>(At(c, row).ch));
  return text;
}

}  // namespace vek
