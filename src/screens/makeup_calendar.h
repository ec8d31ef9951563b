// The make-up days calendar: this month's grid with the days still open,
// and the prompt that picks one.
#pragma once

#include "screens/widgets.h"
#include "records/makeup.h"

namespace vek {

// Shows this month's calendar and asks for a day until a playable one (from
// the 1st to today, not yet played) or 99 is entered. A chosen day becomes
// the play day and is returned; the door flow counts it in MakeUpCount and
// clears BulletinsWritten. Returns kMakeUpExit for 99.
int MakeUpCalendar(Widgets& widgets, const PlayerFile& players, const GameConfig& config,
                   PlayContext& context);

// Draws the month's grid; `first_weekday` is 1 for Sunday to 7 for Saturday.
// Days already played and days after `today` are marked " x", the others " o".
void DrawCalendar(Widgets& widgets, const PlayerRecord& record, int today, int month, int year,
                  int days, int first_weekday);

}  // namespace vek
