// The session's status as the sysop sees it and the limits it runs under:
// the two status rows at the foot of the local screen (the caller's name,
// the door's title, minutes on line and left, or the sysop's help line),
// and the limits that end a session waiting for a key. The door owns one
// and draws it after every clear and at every key wait.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/door_session.h"
#include "platform/process/clock.h"
#include "platform/screen/screen_buffer.h"

namespace vek {

// Seconds from `start` to `now` (both seconds of the day), across midnight.
int32_t SecondsSince(int32_t start, int32_t now);

class SessionStatus {
 public:
  SessionStatus(DoorSession& session, ScreenBuffer& screen, Clock& clock)
      : session_(session), screen_(screen), clock_(clock) {}

  // Draws the status rows straight into the local cells (`clear`: wiped
  // first); the cursor, colour and window are left as they were.
  void DrawStatusLine(bool clear);
  // The caller's screen has 24 text rows, the sysop's 23 above the two
  // status rows. A page that takes all 24 (a pager of 23 lines and its
  // prompt) gets row 24 as well while it is up: the status shrinks to row 25.
  // Given back, both status rows are cleared and drawn again.
  void LendStatusRow(bool lent);
  // The local text rows above the status rows: 23, or 24 while one is lent.
  int LocalTextRows() const { return status_top_ - 1; }
  int16_t MinutesOnline();
  int16_t MinutesLeft();
  // The message a session waiting for a key ends with after `idle_minutes`
  // whole minutes without one (three are the limit), or when its time is
  // used up; empty while neither limit is reached.
  std::string_view LimitReached(int idle_minutes);

 private:
  DoorSession& session_;
  ScreenBuffer& screen_;
  Clock& clock_;
  // The first status row: 24, or 25 while row 24 is lent to a page.
  int status_top_ = 24;
};

}  // namespace vek
