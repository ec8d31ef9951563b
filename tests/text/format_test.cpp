/*
 * Checks the text, number and date helpers and the activity log against fixed expected values.
 * Most tests walk a table of cases in one loop, so a new case is one more row. Helpers that read
 * the time get a FakeClock set to a chosen moment, which makes their texts exact. The log tests
 * write real files in a temporary directory and compare them byte for byte, line ends included.
 */
#include "text/format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process/program_end.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace vek {
namespace {

TEST(TextHelpers, PaddingAndRepeat) {
  struct Case {
    std::string got, want;
  };
  // Text longer than the width is cut: PadLeft and PadRight keep its front, PadCentre its middle.
  // When padding is uneven the extra character goes behind: "abc" in 8 has 5 to spare, 2 before
  // and 3 after. A width of 300 gives 255 characters in all, so it is capped and does not wrap to
  // 44. RepeatChar gives a single character for 81, not 80 of them.
  const Case cases[] = {
      {PadLeft("7", 2, '0'), "07"},
      {PadLeft("123", 2, '0'), "12"},
      {PadRight("ab", 4, '-'), "ab--"},
      {PadRight("abcdef", 3, '-'), "abc"},
      {PadCentre("abc", 8, ' '), "  abc   "},
      {PadCentre("abcdefgh", 4, ' '), "cdef"},
      {PadCentre("abcdefg", 4, ' '), "bcde"},  // (7-4) div 2 = 1 dropped at the front
      {PadCentre("", 3, '*'), "***"},
      {PadLeft("x", -5, ' '), ""},
      {PadRight("x", 300, '.'), "x" + std::string(254, '.')},  // widths are bytes
      {RepeatChar(0, '='), ""},
      {RepeatChar(80, '='), std::string(80, '=')},
      {RepeatChar(81, '='), "="},
      {RepeatChar(-1, '='), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(TextHelpers, CaseConversion) {
  EXPECT_EQ(UpperCase("abc XYZ 1\x82"), "ABC XYZ 1\x82");  // code page 437 bytes untouched
  EXPECT_EQ(LowerCase("ABC xyz \x90"), "abc xyz \x90");
  struct Case {
    const char* in;
    const char* want;
  };
  // The first letter of a word is raised even behind a digit ("1St") and the others are lowered.
  // Only blanks part words here, so the letter after an apostrophe or a hyphen stays small, and
  // double blanks are kept.
  const Case proper[] = {
      {"1st place", "1St Place"},
      {"o'neil", "O'neil"},
      {"JOHN  SMITH", "John  Smith"},
      {"  mary-ann", "  Mary-ann"},
      {"", ""},
  };
  for (const Case& c : proper) EXPECT_EQ(ProperCase(c.in), c.want) << c.in;
}

TEST(TextHelpers, StripCharModes) {
  const std::string text = "  a b  ";
  // The mode letter works in either case: B strips both ends, L the left, R the right and A every
  // occurrence. An unknown mode returns the text unchanged.
  EXPECT_EQ(StripChar('b', ' ', text), "a b");
  EXPECT_EQ(StripChar('B', ' ', text), "a b");
  EXPECT_EQ(StripChar('A', ' ', text), "ab");
  EXPECT_EQ(StripChar('l', ' ', text), "a b  ");
  EXPECT_EQ(StripChar('R', ' ', text), "  a b");
  EXPECT_EQ(StripChar('X', ' ', text), text);
  // With nothing but the stripped character, both ends meet and the result is empty.
  EXPECT_EQ(StripChar('B', ' ', "    "), "");
}

TEST(TextHelpers, WordsAreRunsOfNonSpaces) {
  const std::string name = "John  Q Public";
  struct Case {
    int start, n, want;
  };
  // Positions count from 1, and 0 means no such word. The double blank puts "Q" at 7 and "Public"
  // at 9 to 14, so a start of 14 still finds a one-letter word and 15 is past the end.
  const Case starts[] = {
      {1, 1, 1}, {1, 2, 7}, {1, 3, 9}, {1, 4, 0},
      {3, 1, 3},   // inside a word: the rest of it counts as a word
      {5, 1, 7}, {1, 0, 0}, {15, 1, 0}, {14, 1, 14},
  };
  for (const Case& c : starts)
    EXPECT_EQ(WordStart(name, c.start, c.n), c.want) << c.start << "," << c.n;
  EXPECT_EQ(WordStart("", 1, 1), 0);

  EXPECT_EQ(ExtractWords(2, 1, name), "Q");
  // The blanks between the extracted words are kept as they stand.
  EXPECT_EQ(ExtractWords(1, 2, name), "John  Q");
  // A count beyond the last word takes what is left.
  EXPECT_EQ(ExtractWords(2, 5, name), "Q Public");
  EXPECT_EQ(ExtractWords(4, 1, name), "");
  EXPECT_EQ(ExtractWords(1, 0, name), "");
  EXPECT_EQ(ExtractWords(1, 1, "  lead trail  "), "lead");
  EXPECT_EQ(ExtractWords(2, 1, "  lead trail  "), "trail");
}

// Dates order by year, month and day, years 80 to 99 before 2000 (a player
// file kept from the 1990s), and a text that holds no date before any date.
TEST(DateHelpers, DateOrderKeepsTheCenturies) {
  // Comparing neighbours is enough to prove the whole order. The last entry pins the edge of the
  // window: 79 is 2079, while 80 would be 1980.
  const char* ascending[] = {"", "12/31/99", "01/01/00", "02/28/27", "03/01/27", "12/31/79"};
  for (size_t i = 1; i < std::size(ascending); ++i)
    EXPECT_LT(DateOrder(ascending[i - 1]), DateOrder(ascending[i])) << ascending[i];
  for (const char* no_date : {"", "1/5/27", "ab/cd/ef", "01-05-27"}) EXPECT_EQ(DateOrder(no_date), -1);
}

// Blanks and tabs, however many, separate a line's words.
TEST(TextHelpers, BlankSeparatedWords) {
  EXPECT_EQ(BlankSeparatedWords("  2 \t1:100/2  x"),
            (std::vector<std::string_view>{"2", "1:100/2", "x"}));
  EXPECT_TRUE(BlankSeparatedWords(" \t ").empty());
}

TEST(NumberHelpers, NumberOfText) {
  struct Case {
    const char* in;
    int16_t want;
  };
  // Leading blanks are allowed, but a trailing blank or any stray character makes the whole text
  // 0. Larger values keep their low 16 bits, read as signed: 40000 - 65536 = -25536, and $1FFFF
  // leaves $FFFF, which is -1.
  const Case cases[] = {
      {"", 0},      {"12", 12},    {"  12", 12},  {"12 ", 0},    {"12a", 0},
      {"-15", -15}, {"+7", 7},     {"$1F", 31},   {"$ff", 255},  {"-$10", -16},
      {"$", 0},     {"-", 0},      {"   ", 0},    {"1 2", 0},    {"32767", 32767},
      {"-32768", -32768}, {"40000", -25536}, {"65536", 0}, {"65537", 1}, {"$1FFFF", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberOfText(c.in), c.want) << '"' << c.in << '"';
}

TEST(NumberHelpers, TextOfNumbers) {
  struct Case {
    std::string got, want;
  };
  // The sign must not count as a digit when commas are placed, or -100000 would get one right
  // after the minus. The lowest 32-bit value is written as a subtraction because 2147483648 does
  // not fit an int.
  const Case cases[] = {
      {IntToText(0), "0"},
      {IntToText(-2147483647 - 1), "-2147483648"},
      {WithCommas(0), "0"},
      {WithCommas(1000), "1,000"},
      {WithCommas(999999), "999,999"},
      {WithCommas(1200000), "1,200,000"},
      {WithCommas(-500), "-500"},
      {WithCommas(-1500), "-1,500"},
      {WithCommas(-100000), "-100,000"},
      {WithCommas(-2147483647 - 1), "-2,147,483,648"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  // Entry 0 is a filler so that the day itself is the index. 11 to 13 take "th", unlike 21 to 23.
  const char* want[32] = {"",   "st", "nd", "rd", "th", "th", "th", "th", "th", "th", "th",
                          "th", "th", "th", "th", "th", "th", "th", "th", "th", "th", "st",
                          "nd", "rd", "th", "th", "th", "th", "th", "th", "th", "st"};
  for (int day = 1; day <= 31; ++day) EXPECT_EQ(OrdinalSuffix(day), want[day]) << day;
}

TEST(DateHelpers, DateAndTimeTexts) {
  struct Case {
    int h, m, s;
    const char* want;
  };
  // Hours 0 and 12 both show as 12. The afternoon's 1 o'clock is expected with a leading blank,
  // the morning's 9 o'clock without one.
  const Case times[] = {
      {0, 0, 5, "12:00:05 a.m."},  {9, 2, 3, "9:02:03 a.m."},   {11, 59, 59, "11:59:59 a.m."},
      {12, 30, 0, "12:30:00 p.m."}, {13, 2, 3, " 1:02:03 p.m."}, {23, 30, 0, "11:30:00 p.m."},
  };
  for (const Case& c : times) {
    test::FakeClock clock(DateTime{2001, 3, 5, c.h, c.m, c.s, 0});
    EXPECT_EQ(TimeText(clock), c.want);
    EXPECT_EQ(DateText(clock), "03/05/01");
  }
  test::FakeClock july(DateTime{1996, 7, 4, 0, 0, 0, 0});
  EXPECT_EQ(DateText(july), "07/04/96");
}

TEST(DateHelpers, DayNumbersWeekdaysAndLeapYears) {
  // This is the Julian day number of the date, an outside reference; the differences below check
  // month and year ends.
  EXPECT_EQ(DayNumber(2000, 1, 1), 2451545);
  EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);  // 29 February between
  EXPECT_EQ(DayNumber(1999, 3, 1) - DayNumber(1999, 2, 28), 1);
  EXPECT_EQ(DayNumber(2001, 1, 1) - DayNumber(2000, 12, 31), 1);
  EXPECT_EQ(DayOfWeek(2000, 1, 1), 7);   // Saturday
  EXPECT_EQ(DayOfWeek(1996, 7, 4), 5);   // Thursday
  EXPECT_EQ(DayOfWeek(2026, 12, 20), 1); // Sunday
  // 1900 is expected to be a leap year, so adding a century exception to IsLeapYear would fail
  // here.
  EXPECT_TRUE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(1996));
  EXPECT_FALSE(IsLeapYear(1999));
}

class ActivityLog : public ::testing::Test {
 protected:
  test::TempDir scratch_{"vek_log_"};
  std::string Slurp(const std::filesystem::path& p) {
    // Binary mode keeps the CR LF pairs visible to the comparison.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Members are initialised in the order they are declared, so this must stay below scratch_,
  // whose path it copies.
  std::filesystem::path dir_ = scratch_.Path();
};

TEST_F(ActivityLog, AppendsStampedAndPlainLines) {
  test::FakeClock clock(DateTime{2001, 3, 5, 13, 2, 3, 0});
  std::string log = (dir_ / "VEKOIL.1").string();
  WriteActivityLog(clock, true, true, log, "Game started");
  WriteActivityLog(clock, true, false, log, "plain");
  // Two blanks follow the date: one separates, the other is TimeText's own before a one-digit
  // afternoon hour.
  EXPECT_EQ(Slurp(log), "03/05/01  1:02:03 p.m. Game started\r\nplain\r\n");
}

TEST_F(ActivityLog, DisabledTouchesNothingAndFailureIsRunTimeError) {
  test::FakeClock clock;
  std::string log = (dir_ / "VEKOIL.2").string();
  WriteActivityLog(clock, false, true, log, "x");
  EXPECT_FALSE(std::filesystem::exists(log));
  try {
    WriteActivityLog(clock, true, true, (dir_ / "missing" / "VEKOIL.2").string(), "x");
    // FAIL returns from the test and does not throw, so the handler below sees only what the log
    // writer raised.
    FAIL() << "no run-time error";
  } catch (const ProgramEnd& end) {
    EXPECT_TRUE(end.IsRuntimeError());
    EXPECT_EQ(end.Code(), 3);  // path not found
  }
}

}  // namespace
}  // namespace vek
