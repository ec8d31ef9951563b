/*
 * Read-only tests over the day flags and the calendar decide whether make-up days can be offered.
 */
#include "records/makeup.h"

#include <array>

#include "text/format.h"

namespace vek {

bool DayPlayed(const PlayerRecord& record, int day) {
  return day >= 1 && day <= 31 && record.DayFlags[day - 1] == 1;
}

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  // A month outside 1-12 gives 31 instead of indexing outside the table.
  return month >= 1 && month <= 12 ? kDays[month - 1] : 31;
}

bool MakeUpDaysAvailable(const PlayerFile& players, const GameConfig& config,
                         const PlayContext& context) {
  // Strictly after the start day: with ExtraStartDay 15, the 15th fails and the 16th passes.
  return context.TodayDay > config.ExtraStartDay && context.MakeUpCount <= config.TotalExtraDays &&
         players.Record().ExtraDaysLeft > 0 && !players.AllDaysPlayedToToday();
}

}  // namespace vek
