// A text window on part of the screen that output is written into as a
// console would: lines wrap at its right edge and scroll at its bottom, CR,
// LF, BS, TAB and BEL act as themselves, UTF-8 becomes CP437 and terminal
// escape sequences are dropped. Other programs' output is shown in one.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/screen/cp437.h"
#include "platform/screen/screen_buffer.h"
#include "ui/draw.h"

namespace vek::ui {

class TextWindow {
 public:
  TextWindow(ScreenBuffer& screen, const Rect& area, uint8_t attr);

  void Clear();
  void Write(std::string_view bytes);
  // Cursor within the window, from 1.
  int Col() const { return col_; }
  int Row() const { return row_; }

 private:
  void Byte(uint8_t b);
  void Glyph(uint8_t ch);
  void LineFeed();
  void PlaceCursor();

  ScreenBuffer& screen_;
  Rect area_;
  uint8_t attr_;
  int col_ = 1;
  int row_ = 1;
  enum class Escape { kNone, kStart, kSequence } escape_ = Escape::kNone;
  Utf8Decoder utf8_;
};

}  // namespace vek::ui
