/*
 * Presenting copies the buffer into a Frame, lets the output lay its own cells over it, has the
 * painter compare it with the last frame painted, and sends the difference. The painter also
 * tracks the terminal's cursor, colours and cursor visibility, and its short sequences are right
 * only while that tracking holds. Whatever else writes to the terminal must therefore put these
 * back, as the notice does, or be followed by Invalidate().
 */
#include "platform/screen/presenter.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/screen/cp437.h"
#include "platform/screen/tty.h"

namespace vek {
namespace {

// ANSI colour digit of the PC colours 0-7.
constexpr int kAnsiDigit[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// An attribute holds the foreground in bits 0-3, the background in bits 4-6 and blink in bit 7:
// 9Eh is yellow (14) on blue (1), blinking.
int Foreground(uint8_t attr) { return attr & 0x0F; }
int Background(uint8_t attr) { return (attr >> 4) & 0x07; }
bool Blinks(uint8_t attr) { return (attr & 0x80) != 0; }

void AddPart(std::string& parts, int code) {
  if (!parts.empty()) parts.push_back(';');
  parts += std::to_string(code);
}

// Yellow (14) is bright 6, whose ANSI digit is 3: 93 in the aixterm style, 33 in the bold style,
// where the caller must add the bold code itself.
int ForegroundCode(int fg, BrightStyle style) {
  int base = (fg & 8) != 0 && style == BrightStyle::kAixterm ? 90 : 30;
  return base + kAnsiDigit[fg & 7];
}

}  // namespace

Frame Frame::Of(const ScreenBuffer& screen) {
  Frame f;
  // A row's cells lie together in the buffer: a row at a time.
  for (int row = 1; row <= ScreenBuffer::kRows; ++row) {
    // Scrolling reorders the buffer's rows in memory, so one copy of the whole buffer would mix
    // them up; the frame has them in screen order.
    std::copy_n(&screen.At(1, row), ScreenBuffer::kCols,
                f.cells.begin() + (row - 1) * ScreenBuffer::kCols);
  }
  f.cursor_col = screen.WhereX();
  // The absolute row, as a frame knows nothing of the window.
  f.cursor_row = screen.CursorRow();
  f.cursor_visible = screen.CursorVisible();
  f.beeps = screen.Beeps();
  return f;
}

std::string FullSgr(uint8_t attr, BrightStyle style) {
  // The leading 0 clears blink and bold left from before, so only what is on needs naming.
  std::string parts = "0";
  if (Blinks(attr)) AddPart(parts, 5);
  int fg = Foreground(attr);
  if ((fg & 8) != 0 && style == BrightStyle::kBold) AddPart(parts, 1);
  AddPart(parts, ForegroundCode(fg, style));
  AddPart(parts, 40 + kAnsiDigit[Background(attr)]);
  return "\x1b[" + parts + "m";
}

// From 1Eh to 1Fh only the foreground differs, so the aixterm style sends just 97. The comparisons
// cover all eight bits, so past the first test the list of parts is never empty; an empty one
// would reset the colours.
void FramePainter::SetAttr(uint8_t attr, std::string& out) {
  if (sgr_ == attr) return;
  if (sgr_ < 0) {
    out += FullSgr(attr, style_);
  } else {
    // Only the parts that differ from the colour in force.
    uint8_t old = static_cast<uint8_t>(sgr_);
    std::string parts;
    if (Blinks(old) != Blinks(attr)) AddPart(parts, Blinks(attr) ? 5 : 25);
    int fg = Foreground(attr);
    if (style_ == BrightStyle::kBold) {
      // Bold is switched apart from the colour digit: 1 turns it on, 22 off.
      if ((Foreground(old) & 8) != (fg & 8)) AddPart(parts, (fg & 8) != 0 ? 1 : 22);
      if ((Foreground(old) & 7) != (fg & 7)) AddPart(parts, ForegroundCode(fg, style_));
    } else if (Foreground(old) != fg) {
      AddPart(parts, ForegroundCode(fg, style_));
    }
    if (Background(old) != Background(attr)) AddPart(parts, 40 + kAnsiDigit[Background(attr)]);
    out += "\x1b[" + parts + "m";
  }
  sgr_ = attr;
}

// Picks the shortest way the tracked position allows: nothing, a step right within the row, or an
// absolute move. A column of 0 means unknown and leads to the absolute move.
void FramePainter::MoveTo(const Frame& next, int col, int row, std::string& out) {
  if (cursor_row_ == row && cursor_col_ == col) return;
  if (cursor_row_ == row && cursor_col_ > 0 && col > cursor_col_) {
    int gap = col - cursor_col_;
    std::string forward = gap == 1 ? "\x1b[C" : "\x1b[" + std::to_string(gap) + "C";
    // A short run of unchanged plain cells in the colour in force is
    // cheaper to write again than to step over.
    bool bridge = gap < static_cast<int>(forward.size());
    // Only gaps of 1 to 3 can pass, since stepping over 4 takes just four bytes. The cells passed
    // over already show what the frame holds, and 20h-7Eh are one byte each in UTF-8.
    for (int c = cursor_col_; bridge && c < col; ++c) {
      const Cell& cell = next.At(c, row);
      bridge = cell.attr == sgr_ && cell.ch >= 0x20 && cell.ch < 0x7F;
    }
    if (bridge) {
      for (int c = cursor_col_; c < col; ++c) out.push_back(static_cast<char>(next.At(c, row).ch));
    } else {
      out += forward;
    }
  } else {
    out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  }
  cursor_col_ = col;
  cursor_row_ = row;
}

void FramePainter::PaintCells(const Frame& next, TermSize size, bool full, std::string& out) {
  int cols = std::min(size.cols, ScreenBuffer::kCols);
  int rows = std::min(size.rows, ScreenBuffer::kRows);
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= cols; ++col) {
      const Cell& cell = next.At(col, row);
      // When nothing is known to be shown, full is true and shown_ is not read.
      if (!full && shown_->At(col, row) == cell) continue;
      MoveTo(next, col, row, out);
      SetAttr(cell.attr, out);
      AppendUtf8(out, Cp437ToCodePoint(cell.ch));
      // In the terminal's last column the cursor waits to wrap: its place
      // is unknown until the next move.
      cursor_col_ = col < size.cols ? col + 1 : 0;
    }
  }
}

// Runs after the cells, as painting them moves the cursor. A cursor outside the drawn area is
// hidden.
void FramePainter::PaintCursor(const Frame& next, TermSize size, std::string& out) {
  bool show = next.cursor_visible && next.cursor_col <= size.cols && next.cursor_row <= size.rows;
  if (show) {
    MoveTo(next, next.cursor_col, next.cursor_row, out);
    if (cursor_shown_ != 1) out += "\x1b[?25h";
    cursor_shown_ = 1;
  } else {
    if (cursor_shown_ != 0) out += "\x1b[?25l";
    cursor_shown_ = 0;
  }
}

std::string FramePainter::Paint(const Frame& next, TermSize size) {
  std::string out;
  bool full = !shown_ || size != shown_size_;
  if (full) {
    // Hide the cursor while drawing, then clear (leftovers outside 80x25 too).
    out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    cursor_shown_ = 0;
    // The reset leaves the terminal's default colours, which match no known attribute, so the
    // first cell sets its colour in full.
    sgr_ = -1;
    cursor_col_ = 1;
    cursor_row_ = 1;
  }
  PaintCells(next, size, full, out);
  PaintCursor(next, size, out);
  // The count survives Invalidate(), so a redraw does not ring old beeps again. Going from 3 to 5
  // rings twice; a lower count rings nothing.
  if (next.beeps > beeps_rung_) out.append(next.beeps - beeps_rung_, '\a');
  beeps_rung_ = next.beeps;
  shown_ = next;
  shown_size_ = size;
  return out;
}

std::string SmallTerminalNotice(TermSize size) {
  if (size.cols >= ScreenBuffer::kCols && size.rows >= ScreenBuffer::kRows) return "";
  std::string text = "Terminal " + std::to_string(size.cols) + "x" +
                     std::to_string(size.rows) + ": the door needs 80x25, part of its screen is hidden";
  size_t width = size.cols > 1 ? static_cast<size_t>(size.cols - 1) : 0;
  if (text.size() > width) text.resize(width);
  // The literals are split because "\x1b7" would be read as one longer hex escape. ESC 7 and ESC 8
  // save and restore the cursor and colours the painter is tracking.
  return "\x1b" "7\x1b[" + std::to_string(size.rows) + ";1H\x1b[0;30;47m" + text + "\x1b[K\x1b" "8";
}

uint64_t TtyScreenOutput::TerminalResumeCountNow() { return TerminalResumeCount(); }

TermSize TtyScreenOutput::Size() {
  winsize ws{};
  // A terminal that reports a zero size also counts as 80x25.
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    return TermSize{ws.ws_col, ws.ws_row};
  }
  return TermSize{};
}

// Reports each change once: the new count is stored, so asking again gives false.
bool TtyScreenOutput::Lost() {
  if (resume_count_ == TerminalResumeCount()) return false;
  resume_count_ = TerminalResumeCount();
  return true;
}

bool TtyScreenOutput::Send(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// own_output_ is declared before output_ and so is built first; the reference depends on that
// order.
TerminalPresenter::TerminalPresenter(const ScreenBuffer& screen, int fd, BrightStyle style)
    : screen_(screen),
      own_output_(std::make_unique<TtyScreenOutput>(fd)),
      output_(*own_output_),
      painter_(style) {}

TerminalPresenter::TerminalPresenter(const ScreenBuffer& screen, ScreenOutput& output,
                                     BrightStyle style)
    : screen_(screen), output_(output), painter_(style) {}

void TerminalPresenter::Present() { Present(Frame::Of(screen_)); }

void TerminalPresenter::Present(Frame frame) {
  bool ready = output_.Ready();
  // Asked even when no frame can be sent, because the loss may be reported only once and must be
  // remembered for the next frame.
  if (output_.Lost()) {
    painter_.Invalidate();
    notice_.clear();
  }
  if (!ready) return;
  TermSize size = output_.Size();
  std::string notice = output_.Notice(size);
  TermSize drawn = size;
  // The notice takes the last row, so 60x24 is painted as 60x23. When a notice comes or goes the
  // painted size changes, which forces a full redraw and wipes the old line.
  if (!notice.empty() && size.rows > 1) drawn.rows = size.rows - 1;
  output_.Overlay(frame);
  std::string bytes = painter_.Paint(frame, drawn);
  // After a full paint (which clears the terminal), a new size or a new notice.
  if (!notice.empty() && (!bytes.empty() || size != notice_size_ || notice != notice_)) {
    bytes += notice;
  }
  // Stored before sending: after a failed send the full redraw yields bytes, and the notice goes
  // out with them.
  notice_ = notice;
  notice_size_ = size;
  if (bytes.empty()) return;
  if (!output_.Send(bytes)) painter_.Invalidate();  // the terminal's picture is unknown now
}

}  // namespace vek
