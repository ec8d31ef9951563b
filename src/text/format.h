// Text, number, date and activity-log helpers every program shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/ascii_case.h"  // UpperCase, LowerCase
#include "platform/process/clock.h"

namespace vek {

// Text helpers (positions count from 1; widths and counts are 0-255).
std::string PadRight(std::string_view text, int width, char fill);
std::string PadLeft(std::string_view text, int width, char fill);
std::string PadCentre(std::string_view text, int width, char fill);
std::string RepeatChar(int count, char ch);
std::string ProperCase(std::string_view text);
std::string StripChar(char mode, char ch, std::string_view text);
int WordStart(std::string_view text, int start, int n);
std::string ExtractWords(int first, int count, std::string_view text);
// The words of a line, however many blanks or tabs stand between them.
std::vector<std::string_view> BlankSeparatedWords(std::string_view line);

// Number helpers.
std::string IntToText(int32_t value);
int16_t NumberOfText(std::string_view text);
std::string WithCommas(int32_t value);
std::string OrdinalSuffix(int day);

// Date and time helpers, read from the given clock.
std::string DateText(Clock& clock);
std::string DateText(const DateTime& now);
std::string TimeText(Clock& clock);
std::string TimeText(const DateTime& now);
// A MM/DD/YY date as one number that orders dates (years 80 to 99 before
// 2000); -1 for a text that holds no date.
int64_t DateOrder(std::string_view date);
int32_t DayNumber(int year, int month, int day);
int DayOfWeek(int year, int month, int day);
bool IsLeapYear(int year);

// Appends one line to the activity log, stamped with DateText and TimeText
// when `stamped`; does nothing when not enabled. An I/O failure is a
// run-time error.
void WriteActivityLog(Clock& clock, bool enabled, bool stamped, const std::string& file_name,
                      std::string_view text);

}  // namespace vek
