/*
 * Turns the clock's seconds of the day into minutes used and left, and paints them on the local
 * screen's bottom rows. The drawn rows and the limit test share the same minute counts, so they
 * agree. The first status row also fixes where the page's text window ends, so lending a row
 * changes both together.
 */
#include "door/session_status.h"

#include <algorithm>
#include <string>

#include "text/format.h"

namespace vek {
namespace {

constexpr uint8_t kStatusAttr = 0x70;
// Whole minutes without a key that end a session.
constexpr int kIdleMinutesLimit = 3;

// A number right-aligned in `width` places; a longer one is written whole.
std::string RightAligned(int value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

}  // namespace

// A start of 86390 and a now of 20 give -86370, then 30 after adding a day. Only one midnight is
// bridged, so a full day on line counts as zero.
int32_t SecondsSince(int32_t start, int32_t now) {
  int32_t elapsed = now - start;
  if (now < start) elapsed += 86400;
  return elapsed;
}

int16_t SessionStatus::MinutesOnline() {
  int32_t now = clock_.Now().SecondsOfDay();
  return static_cast<int16_t>(SecondsSince(session_.SessionStart.SecondsOfDay(), now) / 60);
}

int16_t SessionStatus::MinutesLeft() {
  return static_cast<int16_t>(session_.MinutesAllowed - MinutesOnline());
}

// The idle limit is tested first, so its message wins when both are reached. With 60 minutes
// allowed and 60 used, zero are left and the session ends.
std::string_view SessionStatus::LimitReached(int idle_minutes) {
  if (idle_minutes >= kIdleMinutesLimit) return "Keyboard input time has expired!";
  if (MinutesLeft() < 1) return "Sorry, your time has expired!";
  return {};
}

void SessionStatus::DrawStatusLine(bool clear) {
  ScreenBuffer& s = screen_;
  s.SetCursorVisible(false);
  int x = s.WhereX();
  int y = s.WhereY();
  uint8_t attr = s.Attr();

  s.SetWindow(status_top_, 25);
  s.SetAttr(kStatusAttr);
  if (clear) s.ClearWindow();
  // Status text goes straight into the cells: the rows are the sysop's only.
  auto put = [&s, this](int col, int row, std::string_view text) {
    if (row < status_top_) return;  // lent to the page shown
    for (unsigned char c : text) {
      // A centred title longer than 81 characters starts left of column 1; its outer characters
      // are dropped here.
      if (col >= 1 && col <= ScreenBuffer::kCols) s.At(col, row) = Cell{c, kStatusAttr};
      ++col;
    }
  };
  if (session_.HelpLineShown) {
    put(2, 24, "[F6] Take 5 Minutes");
    put(30, 24, "[ALT]+[D] Drop To DOS");
    put(65, 24, "[F9] Quit Door");
    put(2, 25, "[F7] Give 5 Minutes");
    put(30, 25, "[F10] Chat Mode");
  } else {
    put(2, 24, session_.UserName + " ");
    put(40 - static_cast<int>(session_.DoorTitle.size()) / 2, 24, session_.DoorTitle);
    put(66, 24, "Time On  : " + RightAligned(MinutesOnline(), 3));
    put(2, 25, "Security Level: " + IntToText(session_.SecurityLevel));
    put(33, 25, "[HOME] For Help");
    std::string speed =
        !session_.IsLocal() ? "(" + IntToText(session_.BaudRate) + ")" : "(LOCAL)";
    put(55 - static_cast<int>(speed.size()) / 2, 25, speed);
    put(66, 25, "Time Left :" + RightAligned(MinutesLeft(), 3));
  }
  s.SetWindow(1, status_top_ - 1);
  s.GotoXY(x, y);
  s.SetAttr(attr);
  s.SetCursorVisible(true);
}

void SessionStatus::LendStatusRow(bool lent) {
  const int top = lent ? 25 : 24;
  if (top == status_top_) return;
  ScreenBuffer& s = screen_;
  int x = s.WhereX();
  // When the row is given back, a cursor on row 24 moves up to 23, the window's new last row.
  int y = std::min(s.WhereY(), top - 1);
  status_top_ = top;
  s.SetWindow(1, top - 1);
  s.GotoXY(x, y);
  DrawStatusLine(true);  // given back, what the page left on row 24 goes
}

}  // namespace vek
