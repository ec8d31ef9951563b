// The values one door session keeps about the day it plays: the session's
// date, the day of the month being played, the counters shown on screen and
// the flags the score and make-up screens share. The door flow owns one and
// hands it to the player file, the score update and the calendar.
#pragma once

#include <cstdint>
#include <string>

namespace vek {

struct PlayContext {
  std::string TodayText;         // "MM/DD/YY" at session start
  int16_t TodayDay = 0;          // characters 4 and 5 of TodayText
  int16_t PlayDay = 0;           // 1-31: today, or a chosen make-up day
  int16_t GameNumber = 1;        // the "Game #:" counter of the drilling field
  int16_t MakeUpCount = 0;       // make-up days chosen in this session
  bool BulletinsWritten = false; // a bulletin has been written by this session
  std::string LogFileName;       // "VEKOIL." + node number

  // A context for the session's date: play day and today's day from the
  // date's day field, nothing played yet.
  static PlayContext ForDate(const std::string& today_text, const std::string& log_file_name);
};

// Month ("MM") and day ("DD") of an "MM/DD/YY" date.
std::string MonthOfDate(const std::string& date);
int16_t DayOfDate(const std::string& date);

}  // namespace vek
