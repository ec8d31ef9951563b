// Shows the door's 80x25 screen buffer on the sysop's real terminal.
// Our own small renderer rather than ncurses: the door already owns an 80x25 cell buffer; only diffs need sending.
// FramePainter is the pure part (frames in, terminal bytes out);
// TerminalPresenter writes its output to a descriptor.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen/screen_buffer.h"

namespace vek {

struct TermSize {
  int cols = ScreenBuffer::kCols;
  int rows = ScreenBuffer::kRows;
  bool operator==(const TermSize&) const = default;
};

// One picture of the screen buffer: cells, cursor and the bell count.
struct Frame {
  std::array<Cell, ScreenBuffer::kCols * ScreenBuffer::kRows> cells{};
  int cursor_col = 1;  // absolute, 1-based
  int cursor_row = 1;
  bool cursor_visible = true;
  uint64_t beeps = 0;

  static Frame Of(const ScreenBuffer& screen);
  const Cell& At(int col, int row) const {
    return cells[(row - 1) * ScreenBuffer::kCols + (col - 1)];
  }
};

// How the eight bright foregrounds are asked for: the 90-97 colours, or
// bold with the 30-37 ones for terminals without the former.
enum class BrightStyle { kAixterm, kBold };

// The colour sequence that sets a PC attribute in full, from no known
// state: "ESC[0;93;44m" for yellow on blue, blink (bit 7) adding ";5".
std::string FullSgr(uint8_t attr, BrightStyle style = BrightStyle::kAixterm);

// Keeps what the terminal shows and turns each new frame into the bytes
// that bring it there: cursor moves, colour changes and glyphs (UTF-8) for
// the cells that changed, the cursor put where the frame has it and shown
// or hidden, a BEL for each new beep. The first frame, a frame after
// Invalidate() and a frame on a terminal of a new size are drawn in full.
// Cells outside a terminal smaller than 80x25 are left out.
class FramePainter {
 public:
  explicit FramePainter(BrightStyle style = BrightStyle::kAixterm) : style_(style) {}

  std::string Paint(const Frame& next, TermSize size);
  // The terminal's picture is lost (a child program ran): redraw in full.
  void Invalidate() { shown_.reset(); }

 private:
  void PaintCells(const Frame& next, TermSize size, bool full, std::string& out);
  void PaintCursor(const Frame& next, TermSize size, std::string& out);
  void MoveTo(const Frame& next, int col, int row, std::string& out);
  void SetAttr(uint8_t attr, std::string& out);

  BrightStyle style_;
  std::optional<Frame> shown_;  // what the terminal shows; empty when unknown
  TermSize shown_size_;
  uint64_t beeps_rung_ = 0;
  // What the terminal holds besides the cells; -1 / 0 when unknown.
  int sgr_ = -1;        // the attribute in force
  int cursor_col_ = 0;  // where the next glyph goes
  int cursor_row_ = 0;
  int cursor_shown_ = -1;
};

// The line a sysop's terminal smaller than 80x25 shows on its last row
// instead of part of the screen: which size it is and what it needs, in
// black on light grey, cut to the terminal's width (its last column left
// free so nothing wraps). Cursor and colours are saved and put back around
// it. Empty for a terminal of 80x25 or more.
std::string SmallTerminalNotice(TermSize size);

// Where a presenter's frames go: the sysop's own terminal, or a seat a
// sysop watches the node from.
class ScreenOutput {
 public:
  virtual ~ScreenOutput() = default;
  // The terminal's size now.
  virtual TermSize Size() = 0;
  // Whether a frame may be sent now; when not, the frame is left out and
  // the next one carries its changes.
  virtual bool Ready() { return true; }
  // Whether what the terminal shows was lost since the last frame (another
  // program had it, or a new terminal came): the next frame is drawn in full.
  virtual bool Lost() = 0;
  // Sends a frame's bytes; false when they did not all arrive.
  virtual bool Send(std::string_view bytes) = 0;
  // A line shown on the terminal's last row over the screen; empty for none.
  virtual std::string Notice(TermSize size) { return SmallTerminalNotice(size); }
  // Cells this output shows over the screen's own.
  virtual void Overlay(Frame&) {}
};

// The sysop's terminal on a descriptor (stdout). The size is asked of the
// terminal at every frame; a descriptor that is not a terminal counts as
// 80x25. Writes wait until the terminal takes them.
class TtyScreenOutput : public ScreenOutput {
 public:
  explicit TtyScreenOutput(int fd) : fd_(fd), resume_count_(TerminalResumeCountNow()) {}
  TermSize Size() override;
  bool Lost() override;
  bool Send(std::string_view bytes) override;

 private:
  static uint64_t TerminalResumeCountNow();
  int fd_;
  uint64_t resume_count_;
};

// The painter on an output. On a terminal smaller than 80x25 (or one with a
// notice) the last row carries the output's notice and the screen is
// painted above it.
class TerminalPresenter {
 public:
  // Frames to the descriptor `fd`, a TtyScreenOutput.
  explicit TerminalPresenter(const ScreenBuffer& screen, int fd = 1,
                             BrightStyle style = BrightStyle::kAixterm);
  // Frames to `output`, which outlives the presenter.
  TerminalPresenter(const ScreenBuffer& screen, ScreenOutput& output,
                    BrightStyle style = BrightStyle::kAixterm);

  // Sends what changed since the last frame.
  void Present();
  // The same for `frame` in place of the screen as it is now.
  void Present(Frame frame);
  // Redraws everything at the next Present().
  void Invalidate() { painter_.Invalidate(); }

 private:
  const ScreenBuffer& screen_;
  std::unique_ptr<ScreenOutput> own_output_;
  ScreenOutput& output_;
  FramePainter painter_;
  std::string notice_;    // the notice last written
  TermSize notice_size_;  // the size it was last written for
};

}  // namespace vek
