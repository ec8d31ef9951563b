/*
 * Interprets a byte stream and writes the resulting cells straight into one rectangle of the
 * screen. The escape and UTF-8 states outlive a Write call, so a sequence may be split between two
 * calls. The window keeps its own cursor, and the screen's cursor is set from it only after a
 * whole Write or Clear.
 */
#include "ui/text_window.h"

#include <algorithm>

namespace vek::ui {

TextWindow::TextWindow(ScreenBuffer& screen, const Rect& area, uint8_t attr)
    : screen_(screen), area_(area), attr_(attr) {}

void TextWindow::Clear() {
  Fill(screen_, area_, ' ', attr_);
  col_ = row_ = 1;
  PlaceCursor();
}

void TextWindow::PlaceCursor() {
  screen_.SetWindow(1, ScreenBuffer::kRows);
  screen_.GotoXY(area_.left + col_ - 1, area_.top + row_ - 1);
  screen_.SetAttr(attr_);
}

void TextWindow::Write(std::string_view bytes) {
  for (unsigned char b : bytes) Byte(b);
  PlaceCursor();
}

void TextWindow::Byte(uint8_t b) {
  if (escape_ == Escape::kStart) {
    // ESC [ opens a control sequence; any other byte ends a two-byte one.
    escape_ = b == '[' ? Escape::kSequence : Escape::kNone;
    return;
  }
  if (escape_ == Escape::kSequence) {
    // Parameters are swallowed up to the final byte: in ESC [ 3 1 m the m (0x6D) ends it.
    if (b >= 0x40 && b <= 0x7E) escape_ = Escape::kNone;
    return;
  }
  // While a character is unfinished even an ASCII byte goes to the decoder, which can then report
  // it cut short.
  if (b >= 0x80 || utf8_.Pending()) {
    const char32_t cp = utf8_.Feed(b);
    if (cp == Utf8Decoder::kNeedMore) return;
    if (cp == Utf8Decoder::kCutShort) {
      // One ? stands for the broken character; the byte that interrupted it is then handled
      // afresh.
      Glyph('?');
      Byte(b);
      return;
    }
    if (cp == Utf8Decoder::kInvalid) {
      Glyph(b);  // not UTF-8: taken as CP437 as it stands
      return;
    }
    const int ch = CodePointToCp437(cp);
    Glyph(ch < 0 ? '?' : static_cast<uint8_t>(ch));
    return;
  }
  switch (b) {
    case 27:
      escape_ = Escape::kStart;
      return;
    case '\r':
      col_ = 1;
      return;
    case '\n':  // programs here end lines with LF alone
      col_ = 1;
      LineFeed();
      return;
    case 8:
      if (col_ > 1) --col_;
      return;
    case 7:
      screen_.Put(7);
      return;
    case '\t': {  // to the next stop of eight, at most to the right edge
      // From column 1 or 8 the stop is 9, from column 9 it is 17.
      const int stop = std::min(((col_ - 1) / 8 + 1) * 8 + 1, area_.Width() + 1);
      while (col_ < stop) Glyph(' ');
      return;
    }
    default:
      if (b < 32) return;
      Glyph(b);
  }
}

void TextWindow::Glyph(uint8_t ch) {
  // Wrapping waits for the next glyph, so a line that exactly fills the width and then ends with
  // LF moves down once, not twice.
  if (col_ > area_.Width()) {
    col_ = 1;
    LineFeed();
  }
  screen_.At(area_.left + col_ - 1, area_.top + row_ - 1) = Cell{ch, attr_};
  ++col_;
}

void TextWindow::LineFeed() {
  if (row_ < area_.Height()) {
    ++row_;
    return;
  }
  for (int row = area_.top; row < area_.bottom; ++row) {
    for (int col = area_.left; col <= area_.right; ++col)
      screen_.At(col, row) = screen_.At(col, row + 1);
  }
  Fill(screen_, Rect{area_.left, area_.bottom, area_.right, area_.bottom}, ' ', attr_);
}

}  // namespace vek::ui
