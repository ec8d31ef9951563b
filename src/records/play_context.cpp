/*
 * Dates are cut by fixed character position, so month and day need two digits each.
 */
#include "records/play_context.h"

#include "text/format.h"

namespace vek {

PlayContext PlayContext::ForDate(const std::string& today_text,
                                 const std::string& log_file_name) {
  PlayContext context;
  context.TodayText = today_text;
  context.TodayDay = DayOfDate(today_text);
  context.PlayDay = context.TodayDay;
  context.LogFileName = log_file_name;
  return context;
}

std::string MonthOfDate(const std::string& date) { return date.substr(0, 2); }

int16_t DayOfDate(const std::string& date) {
  // "03/07/26" gives 7; under four characters gives 0, so substr never starts past the end.
  return date.size() >= 4 ? NumberOfText(date.substr(3, 2)) : 0;
}

}  // namespace vek
