// Make-up days: days of the current month the caller has not played yet,
// chosen on a calendar once the month has passed the extra start day.
#pragma once

#include "records/game_config.h"
#include "records/play_context.h"
#include "records/player_file.h"
#include "records/widgets.h"

namespace vek {

// The answer of MakeUpCalendar when the caller leaves without a day.
inline constexpr int kMakeUpExit = 99;

int DaysInMonth(int year, int month);

// True when the door may offer make-up days now.
bool MakeUpDaysAvailable(const PlayerFile& players, const GameConfig& config,
                         const PlayContext& context);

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
