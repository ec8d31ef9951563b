/*
 * Checks how screen contents become terminal bytes, at two levels. FramePainter is given frames
 * directly and remembers what it last painted, so its tests compare the exact bytes of each
 * difference. TerminalPresenter takes its frames from a ScreenBuffer and sends them to a pipe, a
 * pseudo-terminal or a GatedOutput, and its tests look at when a frame is sent, held back or drawn
 * in full. The clear sequence at the start of the output marks a full redraw throughout.
 */
#include "platform/screen/presenter.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/screen/tty.h"

namespace vek {
namespace {

// Hides the cursor, resets the colours, homes and clears. Tests look for it with rfind(kClear, 0),
// which can match only at the very start.
constexpr char kClear[] = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";

// Columns and rows count from 1 while cells are stored row by row from 0: column 5 of row 3 in an
// 80-column frame is index 2 * 80 + 4 = 164.
Cell& At(Frame& f, int col, int row) { return f.cells[(row - 1) * ScreenBuffer::kCols + (col - 1)]; }

TEST(FramePainter, FirstFrameInFullClippedToASmallTerminal) {
  Frame f;
  At(f, 1, 1) = {'H', 0x07};
  At(f, 2, 1) = {0xDB, 0x1E};
  // Same attribute as the block before it, so the space follows without a new colour sequence.
  At(f, 3, 1) = {' ', 0x1E};
  At(f, 4, 1) = {'x', 0x07};
  At(f, 5, 1) = {'Q', 0x4F};  // outside the 4x2 terminal
  f.cursor_col = 10;          // so is the cursor: it stays hidden
  f.cursor_row = 1;
  FramePainter p;
  // Row 2 is blank but still written out, as four spaces in the colour already set by the x. No
  // sequence to show the cursor follows.
  EXPECT_EQ(p.Paint(f, TermSize{4, 2}),
            std::string(kClear) + "\x1b[0;37;40mH\x1b[93;44m█ \x1b[37;40mx" + "\x1b[2;1H    ");
}

TEST(FramePainter, SendsOnlyWhatChanged) {
  Frame f;
  FramePainter p;
  p.Paint(f, TermSize{});

  struct Step {
    const char* what;
    std::function<void(Frame&)> change;
    std::string bytes;
  };
  // The steps share one frame and one painter, so each expected string is the difference from the
  // state the step before left behind. Reordering or removing a step changes the bytes of those
  // after it.
  const Step steps[] = {
      {"one cell; the cursor is already after it",
       [](Frame& f) {
         At(f, 5, 3) = {'A', 0x1E};
         // Writing column 5 leaves the terminal's cursor in column 6, so no move is needed
         // afterwards.
         f.cursor_col = 6;
         f.cursor_row = 3;
       },
       "\x1b[3;5H\x1b[93;44mA"},
      {"nothing changed", [](Frame&) {}, ""},
      {"a step over a cell of another colour",
       [](Frame& f) { At(f, 7, 3) = {'B', 0x1E}; }, "\x1b[CB\x1b[3;6H"},
      {"a cell under the cursor", [](Frame& f) { At(f, 6, 3) = {'-', 0x1E}; }, "-\x1b[3;6H"},
      {"an unchanged cell in the same colour is rewritten, not stepped over",
       [](Frame& f) {
         // Column 6 still holds the dash from an earlier step. Rewriting it costs one byte, while
         // stepping over it with ESC [ C would cost three.
         At(f, 5, 3) = {'a', 0x1E};
         At(f, 7, 3) = {'b', 0x1E};
       },
       "\x1b[3;5Ha-b\x1b[3;6H"},
      {"far along the row", [](Frame& f) { At(f, 30, 3) = {'c', 0x1E}; }, "\x1b[24Cc\x1b[3;6H"},
      {"blink, foreground and background change",
       [](Frame& f) { At(f, 1, 10) = {'x', 0x8C}; }, "\x1b[10;1H\x1b[5;91;40mx\x1b[3;6H"},
      {"only the foreground changes", [](Frame& f) { At(f, 2, 10) = {'y', 0x84}; }, "\x1b[10;2H\x1b[31my\x1b[3;6H"},
      {"glyphs of control bytes", [](Frame& f) { At(f, 7, 3) = {0x10, 0x1E}; },
       "\x1b[C\x1b[25;93;44m►\x1b[3;6H"},
      {"cursor hidden", [](Frame& f) { f.cursor_visible = false; }, "\x1b[?25l"},
      {"cursor shown elsewhere, two beeps",
       [](Frame& f) {
         f.cursor_visible = true;
         f.cursor_col = 1;
         f.cursor_row = 1;
         f.beeps = 2;
       },
       "\x1b[1;1H\x1b[?25h\a\a"},
  };
  for (const Step& s : steps) {
    s.change(f);
    EXPECT_EQ(p.Paint(f, TermSize{}), s.bytes) << s.what;
  }
}

TEST(FramePainter, RedrawsInFullAfterInvalidateOrResize) {
  Frame f;
  FramePainter p;
  p.Paint(f, TermSize{});
  p.Invalidate();
  EXPECT_EQ(p.Paint(f, TermSize{}).rfind(kClear, 0), 0u);
  EXPECT_EQ(p.Paint(f, TermSize{}), "");
  // The frame is the same, so the new size alone must force the redraw.
  EXPECT_EQ(p.Paint(f, TermSize{100, 40}).rfind(kClear, 0), 0u);
}

TEST(FramePainter, ColourSequences) {
  struct Case {
    uint8_t attr;
    BrightStyle style;
    const char* sgr;
  };
  // The low four bits are the foreground, the next three the background, and the top bit is blink.
  // The PC counts blue as 1 and red as 4, ANSI the other way round: 0x1E is foreground 14 on
  // background 1, giving 93 and 44.
  const Case cases[] = {
      {0x07, BrightStyle::kAixterm, "\x1b[0;37;40m"},
      {0x1E, BrightStyle::kAixterm, "\x1b[0;93;44m"},
      {0x08, BrightStyle::kAixterm, "\x1b[0;90;40m"},
      {0xCF, BrightStyle::kAixterm, "\x1b[0;5;97;41m"},
      {0x70, BrightStyle::kAixterm, "\x1b[0;30;47m"},
      {0x1E, BrightStyle::kBold, "\x1b[0;1;33;44m"},
      {0xCF, BrightStyle::kBold, "\x1b[0;5;1;37;41m"},
  };
  for (const Case& c : cases) EXPECT_EQ(FullSgr(c.attr, c.style), c.sgr) << int(c.attr);

  // With bold for brightness, leaving a bright colour turns bold off.
  Frame f;
  At(f, 1, 1) = {'a', 0x0E};
  At(f, 2, 1) = {'a', 0x0E};
  FramePainter p(BrightStyle::kBold);
  p.Paint(f, TermSize{2, 1});
  At(f, 1, 1) = {'a', 0x06};
  // From 0x0E to 0x06 the base colour stays 33, so only bold is switched off with 22.
  EXPECT_EQ(p.Paint(f, TermSize{2, 1}), "\x1b[22ma\x1b[1;1H");
}

std::string ReadAvailable(int fd) {
  std::string got;
  char buf[8192];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  return got;
}

TEST(TerminalPresenter, WritesChangesAndRedrawsAfterAChildProgram) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // The write end stays open, so a blocking read of the emptied pipe would hang ReadAvailable
  // instead of ending its loop.
  fcntl(p[0], F_SETFL, O_NONBLOCK);
  ScreenBuffer screen;
  TerminalPresenter presenter(screen, p[1]);

  presenter.Present();
  std::string first = ReadAvailable(p[0]);
  EXPECT_EQ(first.rfind(kClear, 0), 0u);
  // 80 times 25 is 2000 cells of at least one byte each, and the control sequences come on top.
  EXPECT_GT(first.size(), 2000u);  // a pipe counts as 80x25: every cell

  screen.GotoXY(3, 2);
  screen.Put('Z');
  // Rings the bell without filling a cell or moving the cursor, hence the lone BEL after the Z.
  screen.Put(0x07);
  presenter.Present();
  EXPECT_EQ(ReadAvailable(p[0]), "\x1b[2;3HZ\a");

  // Neither call is given the presenter, yet its next frame must be whole although the screen
  // buffer has not changed.
  SuspendForChild();
  ResumeAfterChild();
  presenter.Present();
  EXPECT_EQ(ReadAvailable(p[0]).rfind(kClear, 0), 0u);
  close(p[0]);
  close(p[1]);
}

TEST(TerminalPresenter, SmallerTerminalSaysSoOnItsLastRowAndRedrawsOnResize) {
  int master = -1, slave = -1;
  // winsize takes rows first, TermSize columns first: both describe 70 columns by 20 rows.
  winsize small{20, 70, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &small), 0);
  fcntl(master, F_SETFL, O_NONBLOCK);
  ScreenBuffer screen;
  screen.GotoXY(1, 20);
  screen.Put('R');  // row 20 is the notice's now
  TerminalPresenter presenter(screen, slave);

  presenter.Present();
  std::string shown = ReadAvailable(master);
  std::string notice = SmallTerminalNotice(TermSize{70, 20});
  EXPECT_EQ(notice, "\x1b" "7\x1b[20;1H\x1b[0;30;47mTerminal 70x20: the door needs 80x25, part of "
                    "its screen is hidden\x1b[K\x1b" "8");
  EXPECT_NE(shown.find(notice), std::string::npos);
  // The notice opens with the two bytes ESC 7, so its own move to row 20 sits at offset 2. An
  // earlier match would mean that the painter had drawn there too.
  EXPECT_EQ(shown.find("\x1b[20;1H", 0), shown.find(notice) + 2);  // nothing else on row 20
  presenter.Present();
  EXPECT_EQ(ReadAvailable(master), "");  // nothing changed, nothing sent

  winsize full{25, 80, 0, 0};
  // Present is told nothing about the change and has to find the new size itself.
  ioctl(slave, TIOCSWINSZ, &full);
  presenter.Present();
  shown = ReadAvailable(master);
  EXPECT_EQ(shown.rfind(kClear, 0), 0u);
  EXPECT_EQ(shown.find("Terminal 70x20"), std::string::npos);
  EXPECT_NE(shown.find("R"), std::string::npos);
  EXPECT_EQ(SmallTerminalNotice(TermSize{100, 40}), "");
  close(master);
  close(slave);
}

// An output that takes frames only when told, like a seat keeping its pace.
class GatedOutput : public ScreenOutput {
 public:
  TermSize Size() override { return TermSize{}; }
  bool Ready() override { return ready; }
  // Reports a loss once and clears it, so a caller that drops the answer cannot get it again.
  bool Lost() override {
    bool was = lost;
    lost = false;
    return was;
  }
  bool Send(std::string_view bytes) override {
    sent.emplace_back(bytes);
    return true;
  }
  // Index 24 * 80 + 78 is column 79 of row 25.
  void Overlay(Frame& frame) override { frame.cells[24 * 80 + 78] = Cell{'!', 0x70}; }
  bool ready = true;
  bool lost = false;
  std::vector<std::string> sent;
};

TEST(TerminalPresenter, AFrameLeftOutIsCarriedByTheNextAndALostPictureIsDrawnInFull) {
  ScreenBuffer screen;
  GatedOutput out;
  TerminalPresenter presenter(screen, out);
  presenter.Present();
  ASSERT_EQ(out.sent.size(), 1u);
  EXPECT_EQ(out.sent[0].rfind(kClear, 0), 0u);
  EXPECT_NE(out.sent[0].find("!"), std::string::npos);  // the output's own cells drawn over

  // The skipped frame must not count as painted, or the A would be missing from the next
  // difference.
  out.ready = false;
  screen.Write("A");
  presenter.Present();
  EXPECT_EQ(out.sent.size(), 1u);
  out.ready = true;
  screen.Write("B");
  presenter.Present();
  ASSERT_EQ(out.sent.size(), 2u);
  EXPECT_NE(out.sent[1].find("AB"), std::string::npos);
  EXPECT_EQ(out.sent[1].find(kClear), std::string::npos);

  // A new terminal arrives while frames are held back: its first frame is whole.
  out.ready = false;
  out.lost = true;
  // Nothing is sent here, but the loss must still be known when the output is ready again.
  presenter.Present();
  out.ready = true;
  presenter.Present();
  ASSERT_EQ(out.sent.size(), 3u);
  EXPECT_EQ(out.sent[2].rfind(kClear, 0), 0u);
}

}  // namespace
}  // namespace vek
