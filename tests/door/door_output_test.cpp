// The caller's send buffer and its flush points, and the sysop's frames
// during long output, on a door with a real buffer size.
#include "door/door_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/door_fixture.h"

namespace vek::test {
namespace {

constexpr size_t kBuffer = 1024;

struct BufferedDoor : DoorFixture {
  BufferedDoor() : DoorFixture(true, true, DateTime{2026, 12, 22, 10, 0, 0, 0}, kBuffer) {}
  // What the line has been given so far (Sent() is the same bytes).
  const std::string& OnLine() const { return line.sent; }
};

// Output stays in the buffer until the door reaches one of these.
struct FlushPoint {
  const char* name;
  std::function<void(BufferedDoor&)> reach;
};

const FlushPoint kFlushPoints[] = {
    {"a look for a key", [](BufferedDoor& f) { f.door->DoorKeyWaiting(); }},
    {"a key wait", [](BufferedDoor& f) {
       f.CallerKeys("k");
       f.door->DoorGetKey();
     }},
    {"a pause", [](BufferedDoor& f) { f.door->WaitMs(10); }},
    {"an idle wait", [](BufferedDoor& f) { f.door->IdleWait(10); }},
    {"a timed wait for the caller", [](BufferedDoor& f) { f.door->WaitRemoteByte(1); }},
    {"a beep", [](BufferedDoor& f) { f.door->DoorBeep(); }},
    {"the shell", [](BufferedDoor& f) { f.controls->DosShell(); }},
    {"the exit handler", [](BufferedDoor& f) { f.door->ExitHandler(); }},
};

TEST(SendBuffer, OutputWaitsForAFlushPointAndArrivesWholeAndInOrder) {
  for (const FlushPoint& point : kFlushPoints) {
    SCOPED_TRACE(point.name);
    BufferedDoor f;
    std::string sent_at_shell;
    f.on_shell = [&] { sent_at_shell = f.OnLine(); };
    f.door->DoorGotoXY(5, 3);
    f.door->DoorSetColor(14, 1);
    f.door->DoorWriteLn("first");
    f.door->DoorWrite("second");
    const std::string written = "\x1b[3;5H\x1b[0;1;33;44mfirst\x1b[0;37;40m\r\n\x1b[0;1;33;44msecond";
    EXPECT_EQ(f.OnLine(), "");
    EXPECT_EQ(f.Text(5, 3, 5), "first");  // the sysop's screen has it at once
    point.reach(f);
    EXPECT_EQ(f.OnLine().substr(0, written.size()), written);
    if (f.shells > 0) {
      EXPECT_EQ(sent_at_shell.substr(0, written.size()), written);
    }
  }
}

TEST(SendBuffer, AFullBufferGoesOutWithoutAWaitAndTheRestFollows) {
  BufferedDoor f;
  std::string text;
  for (int i = 0; text.size() < 3 * kBuffer; ++i) text += "line " + std::to_string(i) + " ";
  for (char c : text) f.door->DoorWrite(std::string(1, c));
  EXPECT_GE(f.OnLine().size(), 2 * kBuffer);
  EXPECT_EQ(text.compare(0, f.OnLine().size(), f.OnLine()), 0);
  f.door->FlushOutput();
  EXPECT_EQ(f.OnLine(), text);
}

TEST(SendBuffer, ALocalSessionOrAClosedLineGathersNothing) {
  DoorFixture local(false, true, DateTime{2026, 12, 22, 10, 0, 0, 0}, kBuffer);
  local.door->DoorWrite("local");
  local.door->FlushOutput();
  EXPECT_EQ(local.line.sent, "");
  EXPECT_EQ(local.Text(1, 1, 5), "local");

  BufferedDoor f;
  f.door->DoorWrite("lost");
  f.line.ComClose();
  f.door->FlushOutput();
  EXPECT_EQ(f.OnLine(), "");
}

TEST(SysopFrames, LongOutputIsPresentedEveryFrameTimeAndAWaitRestartsTheFrame) {
  BufferedDoor f;
  f.door->DoorWrite("a");
  EXPECT_EQ(f.presents, 0);
  f.clock.Advance(DoorOutput::kFrameMs - 1);
  f.door->DoorWrite("b");
  EXPECT_EQ(f.presents, 0);
  f.clock.Advance(1);
  f.door->DoorWrite("c");
  EXPECT_EQ(f.presents, 1);
  EXPECT_EQ(f.presented.RowText(1).substr(0, 3), "abc");
  EXPECT_EQ(f.OnLine(), "");  // a frame is the sysop's alone; the caller's bytes wait

  f.door->WaitMs(500);  // presents before it waits; the time it waited is no frame time
  EXPECT_EQ(f.presents, 2);
  f.door->DoorWrite("d");
  EXPECT_EQ(f.presents, 2);
}

// A line that takes `bytes_per_second`; it notes the size of every send.
class TimedLine : public FakeLine {
 public:
  TimedLine(FakeClock& clock, int64_t bytes_per_second)
      : FakeLine(clock), clock_(clock), rate_(bytes_per_second) {}
  // The line's time passes in ticks of 55 ms, each a wait of the send.
  void ComSendBytes(std::string_view bytes) override {
    FakeLine::ComSendBytes(bytes);
    sends.push_back(bytes.size());
    if (rate_ <= 0) return;
    for (int64_t left = static_cast<int64_t>(bytes.size()) * 1000 / rate_; left > 0; left -= 55) {
      clock_.Advance(std::min<int64_t>(left, 55));
      SendWaited();
    }
  }
  void SetRate(int64_t bytes_per_second) { rate_ = bytes_per_second; }
  std::vector<size_t> sends;

 private:
  FakeClock& clock_;
  int64_t rate_;
};

TEST(SendBuffer, ASlowLineIsSentSmallPiecesAndAFastOneLargeOnesAgain) {
  FakeClock clock;
  TimedLine line(clock, 1000);
  line.ComOpen(1);
  ScreenBuffer screen;
  DoorSession session;
  session.BaudRate = 2400;
  session.AnsiEnabled = true;
  DoorOutput out(session, screen, &line, clock, nullptr, DoorOutput::kSendBufferBytes);
  const std::string piece(100, 'x');
  for (int i = 0; i < 400; ++i) out.Write(piece);
  // From the first piece on, the line gets what the session's speed carries
  // in a frame time, or the least piece.
  ASSERT_GT(line.sends.size(), 2u);
  for (size_t i = 0; i < line.sends.size(); ++i) EXPECT_LE(line.sends[i], DoorOutput::kMinSendBytes + piece.size());

  // A line that takes everything at once: the pieces grow only once it has
  // taken more at once than a buffer on the way could have swallowed.
  line.SetRate(0);
  line.sends.clear();
  for (int i = 0; i < 600; ++i) out.Write(piece);
  EXPECT_LT(out.SendLimit(), 1024u);
  for (int i = 0; i < 1400; ++i) out.Write(piece);
  EXPECT_EQ(out.SendLimit(), DoorOutput::kSendBufferBytes);
  out.Flush();
  EXPECT_EQ(line.sent, std::string(2400 * piece.size(), 'x'));
}

TEST(SendBuffer, TheSysopsScreenIsPresentedWhileTheLineTakesAPiece) {
  FakeClock clock;
  TimedLine line(clock, 100);  // a piece of 100 bytes takes a second
  line.ComOpen(1);
  ScreenBuffer screen;
  DoorSession session;
  session.BaudRate = 2400;
  int presents = 0;
  DoorOutput out(session, screen, &line, clock, [&] { ++presents; }, DoorOutput::kSendBufferBytes);
  out.Write(std::string(100, 'x'));
  out.Flush();
  // A frame every 40 ms at most, on the ticks of the wait: one a tick.
  EXPECT_GE(presents, 15);
  EXPECT_LE(presents, 1000 / DoorOutput::kFrameMs);
}

// A line that paces its sends at `per_frame` bytes a frame.
class PacedLine : public TimedLine {
 public:
  PacedLine(FakeClock& clock, size_t per_frame) : TimedLine(clock, 1000), per_frame_(per_frame) {}
  size_t PacedBytes() const override { return per_frame_; }
  void ComSendBytes(std::string_view bytes) override {
    if (on_send) on_send();
    TimedLine::ComSendBytes(bytes);
  }
  std::function<void()> on_send;

 private:
  size_t per_frame_;
};

TEST(SendBuffer, OnAPacedLineTheSysopsScreenMovesWithEachPiece) {
  FakeClock clock;
  PacedLine line(clock, 16);
  line.ComOpen(1);
  ScreenBuffer screen;
  DoorSession session;
  session.BaudRate = 2400;
  DoorOutput out(session, screen, &line, clock, nullptr, DoorOutput::kSendBufferBytes);
  const std::string text = std::string(30, 'a') + std::string(40, 'b');
  // The screen holds what has gone to the line, and at most a piece more.
  std::vector<std::string> shown;
  line.on_send = [&] { shown.push_back(screen.RowText(1).substr(0, text.size())); };
  out.Write(text);
  out.Flush();
  EXPECT_EQ(line.sent, text);
  ASSERT_GE(line.sends.size(), 4u);
  size_t sent = 0;
  for (size_t i = 0; i < line.sends.size(); ++i) {
    EXPECT_LE(line.sends[i], 16u);
    sent += line.sends[i];
    EXPECT_EQ(shown[i].find_last_not_of(' ') + 1, sent) << "send " << i;
  }
}

}  // namespace
}  // namespace vek::test
