// The local text screen: 80 x 25 cells of a code page 437 character and a PC
// text attribute, a cursor and an output window of whole rows. It is what the
// PC's video memory and its console driver were; nothing here draws on a
// real terminal (see presenter.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vek {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class ScreenBuffer {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  ScreenBuffer();

  // Cells by absolute position, column 1-80, row 1-25. The 80 cells of a
  // row lie side by side.
  Cell& At(int col, int row) { return cells_[rows_[row - 1] * kCols + (col - 1)]; }
  const Cell& At(int col, int row) const { return cells_[rows_[row - 1] * kCols + (col - 1)]; }

  // The output window: rows top..bottom, all 80 columns. Setting it homes
  // the cursor to the window's top left.
  void SetWindow(int top, int bottom);
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }

  // Cursor relative to the window (1-based); moves outside are ignored.
  void GotoXY(int col, int row);
  int WhereX() const { return col_; }
  int WhereY() const { return row_ - top_ + 1; }
  // Absolute cursor row.
  int CursorRow() const { return row_; }

  uint8_t Attr() const { return attr_; }
  void SetAttr(uint8_t attr) { attr_ = attr; }

  // Console output of one byte: CR, LF (scrolling the window at its bottom),
  // BEL (counted as a beep), BS (cursor one column left); every other byte
  // is written as its glyph, wrapping after column 80.
  void Put(uint8_t ch);
  void Write(const std::string& text) {
    for (unsigned char c : text) Put(c);
  }
  // Writes a glyph without interpreting control codes.
  void PutGlyph(uint8_t ch);
  // Writes a run of glyphs, row piece by row piece; the same as PutGlyph
  // for each of them.
  void PutGlyphs(const uint8_t* glyphs, size_t count);

  void ClearWindow();
  void ClearToEndOfLine();

  bool CursorVisible() const { return cursor_visible_; }
  void SetCursorVisible(bool visible) { cursor_visible_ = visible; }

  // Beeps sounded so far (the presenter rings the real bell for new ones).
  uint64_t Beeps() const { return beeps_; }

  // The row as text (characters only), for tests and word wrap.
  std::string RowText(int row) const;

 private:
  void LineFeed();
  void ScrollWindowUp();

  void FillRow(int row, int from_col, Cell cell);

  std::array<Cell, kCols * kRows> cells_{};
  // Where each screen row's cells lie in cells_: scrolling rotates this
  // order instead of copying the window's cells.
  std::array<uint8_t, kRows> rows_{};
  int top_ = 1;
  int bottom_ = kRows;
  int col_ = 1;
  int row_ = 1;  // absolute
  uint8_t attr_ = 0x07;
  bool cursor_visible_ = true;
  uint64_t beeps_ = 0;
};

}  // namespace vek
