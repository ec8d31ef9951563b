/*
 * Pads, trims, splits and converts text, numbers, dates and times, keeping no state between calls.
 * Widths, repeat counts and word numbers first pass through one clamp to 0-255, so a negative
 * width acts as 0 and no padded text exceeds 255 bytes. Word extraction rests on the word search,
 * where positions count from 1 and 0 means not found. The activity log takes its stamp from the
 * same date and time routines that callers use directly, and writing it is the one file access
 * here.
 */
#include "text/format.h"

#include <algorithm>
#include <cstdio>

#include "platform/files/files.h"
#include "platform/process/program_end.h"

namespace vek {
namespace {

// Widths, counts and positions are bytes: anything outside 0-255 is pulled
// back to the nearest end.
int Byte(int value) { return std::clamp(value, 0, 255); }

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

// Longer text loses its tail: "abc" with '.' gives "abc.." at width 5 and "ab" at width 2.
std::string PadRight(std::string_view text, int width, char fill) {
  size_t w = static_cast<size_t>(Byte(width));
  std::string out(text.substr(0, w));
  out.resize(w, fill);
  return out;
}

// Text that is too long keeps its left end here as well: "12345" at width 3 gives "123".
std::string PadLeft(std::string_view text, int width, char fill) {
  size_t w = static_cast<size_t>(Byte(width));
  if (text.size() >= w) return std::string(text.substr(0, w));
  return std::string(w - text.size(), fill) + std::string(text);
}

// An odd fill character goes to the right, and over-long text is cut to its middle: "ab" at width
// 5 gets one before and two after, while "abcdef" at width 3 starts at offset 1 and gives "bcd".
std::string PadCentre(std::string_view text, int width, char fill) {
  size_t w = static_cast<size_t>(Byte(width));
  if (text.size() > w) return std::string(text.substr((text.size() - w) / 2, w));
  std::string out((w - text.size()) / 2, fill);
  out += text;
  out.resize(w, fill);
  return out;
}

// The clamp comes first: -1 gives an empty text, 80 gives 80 characters, and both 81 and 300 give
// one.
std::string RepeatChar(int count, char ch) {
  int n = Byte(count);
  if (n > 80) n = 1;  // the original's single character for long runs
  return std::string(static_cast<size_t>(n), ch);
}

// Only a blank ends a word, and the flag stays set until a letter a-z turns up: "o'neil 2nd"
// becomes "O'neil 2Nd".
std::string ProperCase(std::string_view text) {
  std::string out = LowerCase(text);
  bool new_word = true;
  for (char& c : out) {
    if (new_word && IsLower(c)) {
      c = static_cast<char>(c - 'a' + 'A');
      new_word = false;
    } else if (!new_word && c == ' ') {
      new_word = true;
    }
  }
  return out;
}

// Mode A removes every `ch`, L the leading ones, R the trailing ones and B both ends; the mode
// letter may be in either case, and another letter leaves the text unchanged.
std::string StripChar(char mode, char ch, std::string_view text) {
  char m = UpperCase(std::string(1, mode))[0];
  std::string out(text);
  if (m == 'A') {
    out.erase(std::remove(out.begin(), out.end(), ch), out.end());
    return out;
  }
  // In a text made up of nothing but `ch` the search gives npos, and erase(0, npos) clears it all.
  if (m == 'L' || m == 'B') out.erase(0, out.find_first_not_of(ch));
  if (m == 'R' || m == 'B') {
    size_t last = out.find_last_not_of(ch);
    out.erase(last == std::string::npos ? 0 : last + 1);
  }
  return out;
}

// Gives the position of the n-th word at or after `start`, or 0 when there is none. The scan
// begins as if a blank came before, so a start inside a word counts its remainder as word 1: in
// "one two", start 2 and n 2 give 5.
int WordStart(std::string_view text, int start, int n) {
  int len = static_cast<int>(text.size());
  start = std::max(Byte(start), 1);  // position 0 would be the length byte
  n = Byte(n);
  if (len == 0 || n == 0 || start > len) return 0;
  bool between = true;
  int words = 0;
  for (int i = start; i <= len; ++i) {
    if (text[static_cast<size_t>(i - 1)] == ' ') {
      between = true;
    } else if (between) {
      between = false;
      if (++words == n) return i;
    }
  }
  return 0;
}

// The views point into the caller's text, which must outlive them.
std::vector<std::string_view> BlankSeparatedWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

// Takes the span from word `first` up to the word after the last one wanted, less its trailing
// blanks; blanks inside stay. For "a bb  c" with first 1 and count 2, s is 1, word 3 starts at 7,
// and trimming brings e from 6 to 4: "a bb".
std::string ExtractWords(int first, int count, std::string_view text) {
  int s = WordStart(text, 1, first);
  if (text.empty() || s == 0) return "";
  // Counting restarts at s, where word `first` is number 1. A count of 0 finds s again, so e ends
  // below s and the result is empty.
  int e = WordStart(text, s, Byte(count) + 1);
  if (e == 0) e = static_cast<int>(text.size()) + 1;
  --e;
  while (e >= s && text[static_cast<size_t>(e - 1)] == ' ') --e;
  if (e < s) return "";
  return std::string(text.substr(static_cast<size_t>(s - 1), static_cast<size_t>(e - s + 1)));
}

std::string IntToText(int32_t value) { return std::to_string(value); }

// Takes leading blanks, one sign and "$" for hexadecimal, so "-$10" gives -16. A stray character
// after that, even a trailing blank, makes the whole result 0.
int16_t NumberOfText(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return 0;  // a sign or "$" with no digits
  uint16_t value = 0;                // arithmetic modulo 2^16 keeps the low bits
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return 0;
    }
    // Large numbers wrap instead of failing: 40000 ends as -25536 and 65537 as 1.
    value = static_cast<uint16_t>(value * base + digit);
  }
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

std::string WithCommas(int32_t value) {
  // Widened before the sign is changed, because -2147483648 has no positive counterpart in 32
  // bits.
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in 1234567 before index 1
    // (six left) and index 4 (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

std::string OrdinalSuffix(int day) {
  int n = day < 0 ? -day : day;
  // The last two digits are tested first, so 11 and 112 take "th" while 21 goes on to "st".
  if (n % 100 >= 11 && n % 100 <= 13) return "th";
  switch (n % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

// The year leads, so plain comparison orders dates: "12/31/99" gives 19991231 and "01/01/00" gives
// 20000101. Text after the eighth character is ignored; month and day are checked for digits, not
// for range.
int64_t DateOrder(std::string_view date) {
  if (date.size() < 8 || date[2] != '/' || date[5] != '/') return -1;
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (date[i] < '0' || date[i] > '9') return -1;
  auto two = [&](size_t at) { return (date[at] - '0') * 10 + (date[at + 1] - '0'); };
  const int year = two(6) < 80 ? 2000 + two(6) : 1900 + two(6);
  return (year * 100 + two(0)) * 100 + two(3);
}

std::string DateText(const DateTime& now) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", now.month % 100, now.day % 100,
                ((now.year % 100) + 100) % 100);
  return buf;
}

std::string DateText(Clock& clock) { return DateText(clock.Now()); }

std::string TimeText(const DateTime& now) {
  int h = now.hour;
  const char* half = h < 12 ? " a.m." : " p.m.";
  char hour[16];
  // Hours 0 and 12 both show as 12 and differ in the suffix: 00:05:09 gives "12:05:09 a.m.",
  // 13:05:09 gives " 1:05:09 p.m.".
  if (h == 0 || h == 12) {
    std::snprintf(hour, sizeof hour, "12");
  } else if (h < 12) {
    std::snprintf(hour, sizeof hour, "%d", h);
  } else {
    std::snprintf(hour, sizeof hour, "%2d", h - 12);  // afternoon hours keep two places
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s:%02d:%02d%s", hour, now.minute % 100, now.second % 100,
                half);
  return buf;
}

std::string TimeText(Clock& clock) { return TimeText(clock.Now()); }

// Gives the Julian day number of a Gregorian date. January and February count as months 10 and 11
// of the year before, which puts the leap day last; (153 * m + 2) / 5 is then the days before the
// month: 0 for March, 31 for April, 61 for May.
int32_t DayNumber(int year, int month, int day) {
  int32_t y = year;
  int32_t m = month;
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  m -= 3;
  int32_t k = y / 100;
  int32_t yy = y % 100;
  return (146097 * k) / 4 + (1461 * yy) / 4 + (153 * m + 2) / 5 + day + 1721119;
}

// Runs from 1 for Sunday to 7 for Saturday: 1 January 2000 is day 2451545, and 2451546 % 7 is 6,
// so it gives 7.
int DayOfWeek(int year, int month, int day) {
  return static_cast<int>((DayNumber(year, month, day) + 1) % 7) + 1;
}

bool IsLeapYear(int year) { return year % 4 == 0; }

void WriteActivityLog(Clock& clock, bool enabled, bool stamped, const std::string& file_name,
                      std::string_view text) {
  if (!enabled) return;
  std::string line;
  if (stamped) {
    DateTime now = clock.Now();  // one reading, so date and time agree across midnight
    line = DateText(now) + " " + TimeText(now) + " ";
  }
  line += text;
  CheckIo(AppendLine(file_name, line));
}

}  // namespace vek
