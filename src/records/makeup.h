// Make-up days: days of the current month the caller has not played yet,
// which the door offers once the month has passed the extra start day.
#pragma once

#include "records/game_config.h"
#include "records/play_context.h"
#include "records/player_file.h"

namespace vek {

// The answer of MakeUpCalendar when the caller leaves without a day.
inline constexpr int kMakeUpExit = 99;

int DaysInMonth(int year, int month);

// True when the record's flag for `day` (1-31) says it was played.
bool DayPlayed(const PlayerRecord& record, int day);

// True when the door may offer make-up days now.
bool MakeUpDaysAvailable(const PlayerFile& players, const GameConfig& config,
                         const PlayContext& context);

}  // namespace vek
