/*
 * Draws text, fills and frames straight into the screen's cells, and copies cells out to restore
 * or compare them later. The writing functions all end in PutCell, which drops whatever falls
 * outside the screen, so callers may pass areas that hang over an edge. SavedRegion checks each
 * position itself, because it needs a slot even for cells that are not there.
 */
#include "ui/draw.h"

#include <algorithm>

#include "platform/screen/cp437.h"

namespace vek::ui {
namespace {

bool OnScreen(int col, int row) {
  return col >= 1 && col <= ScreenBuffer::kCols && row >= 1 && row <= ScreenBuffer::kRows;
}

void PutCell(ScreenBuffer& screen, int col, int row, uint8_t ch, uint8_t attr) {
  if (OnScreen(col, row)) screen.At(col, row) = Cell{ch, attr};
}

// Frame characters: top left, top right, bottom left, bottom right,
// horizontal, vertical.
struct FrameChars {
  uint8_t tl, tr, bl, br, h, v;
};
constexpr FrameChars kSingleChars{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr FrameChars kDoubleChars{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

}  // namespace

void WriteAt(ScreenBuffer& screen, int col, int row, uint8_t attr, std::string_view text) {
  // The column advances for clipped characters too, so text from column -1 loses its first two
  // characters and the third lands in column 1. Text does not wrap.
  for (unsigned char c : text) PutCell(screen, col++, row, c, attr);
}

// Ten characters between 1 and 80 start at 1 + 70 / 2 = 36. An odd spare column is left on the
// right. Text too long for the space starts at left and may run past right.
int CentreColumn(int left, int right, size_t length) {
  const int width = right - left + 1;
  const int len = static_cast<int>(length);
  return len >= width ? left : left + (width - len) / 2;
}

void CentreAt(ScreenBuffer& screen, int row, int left, int right, uint8_t attr,
              std::string_view text) {
  WriteAt(screen, CentreColumn(left, right, text.size()), row, attr, text);
}

void Fill(ScreenBuffer& screen, const Rect& area, uint8_t ch, uint8_t attr) {
  for (int row = area.top; row <= area.bottom; ++row) {
    for (int col = area.left; col <= area.right; ++col) PutCell(screen, col, row, ch, attr);
  }
}

void DrawBox(ScreenBuffer& screen, const Rect& a, uint8_t attr, std::string_view title,
             Border border) {
  const FrameChars& f = border == Border::kDouble ? kDoubleChars : kSingleChars;
  // A box under three columns or rows has no inside, and Fill's loops then do nothing.
  Fill(screen, Rect{a.left + 1, a.top + 1, a.right - 1, a.bottom - 1}, ' ', attr);
  for (int col = a.left + 1; col < a.right; ++col) {
    PutCell(screen, col, a.top, f.h, attr);
    PutCell(screen, col, a.bottom, f.h, attr);
  }
  for (int row = a.top + 1; row < a.bottom; ++row) {
    PutCell(screen, a.left, row, f.v, attr);
    PutCell(screen, a.right, row, f.v, attr);
  }
  PutCell(screen, a.left, a.top, f.tl, attr);
  PutCell(screen, a.right, a.top, f.tr, attr);
  PutCell(screen, a.left, a.bottom, f.bl, attr);
  PutCell(screen, a.right, a.bottom, f.br, attr);
  // Drawn last, since it overwrites part of the top line.
  if (!title.empty()) CentreAt(screen, a.top, a.left, a.right, attr, title);
}

SavedRegion::SavedRegion(const ScreenBuffer& screen, const Rect& area)
    : area_(area),
      window_top_(screen.WindowTop()),
      window_bottom_(screen.WindowBottom()),
      cursor_col_(screen.WhereX()),
      cursor_row_(screen.CursorRow()),
      attr_(screen.Attr()),
      cursor_visible_(screen.CursorVisible()) {
  for (int row = area.top; row <= area.bottom; ++row) {
    for (int col = area.left; col <= area.right; ++col) {
      // Off-screen positions store a blank cell, so that Restore, walking in the same order, keeps
      // its index in step.
      cells_.push_back(OnScreen(col, row) ? screen.At(col, row) : Cell{});
    }
  }
}

void SavedRegion::Restore(ScreenBuffer& screen) const {
  size_t i = 0;
  for (int row = area_.top; row <= area_.bottom; ++row) {
    for (int col = area_.left; col <= area_.right; ++col, ++i) {
      if (OnScreen(col, row)) screen.At(col, row) = cells_[i];
    }
  }
  screen.SetWindow(window_top_, window_bottom_);
  // The saved row counts from the screen's top but GotoXY's from the window's, so the window is
  // set first: row 10 in a window from 5 becomes 6.
  screen.GotoXY(cursor_col_, cursor_row_ - window_top_ + 1);
  screen.SetAttr(attr_);
  screen.SetCursorVisible(cursor_visible_);
}

std::string ScreenText(const ScreenBuffer& screen, int top, int bottom) {
  std::string out;
  for (int row = top; row <= bottom; ++row) {
    if (row > top) out += '\n';
    out += Cp437ToUtf8(screen.RowText(row));
  }
  return out;
}

}  // namespace vek::ui
