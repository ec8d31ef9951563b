/*
 * Checks month grids by drawing them from a PlayerRecord and comparing screen rows with ones built
 * by Cells and Rule, then drives the whole make-up dialogue through CalendarRun. A run schedules
 * its typing on a fake clock before the call, and the outcome is read from the return value, the
 * bytes sent to the remote caller and PlayDay in the context. CalendarRun opens the player file
 * and finds its player before Record() is used. Day d is kept in DayFlags[d - 1].
 */
#include "screens/makeup_calendar.h"

#include <gtest/gtest.h>

#include "records/records_env.h"

namespace vek {
namespace {

using test::RecordsEnv;

// One grid row of seven cells: each cell's text followed by a bar.
std::string Cells(const std::vector<std::string>& cells) {
  std::string row = "\xB3";
  for (const auto& cell : cells) row += cell + "\xB3";
  return row;
}

// Seven runs of four dashes, six joints and two ends make 36 characters, the width of a row from
// Cells (1 + 7 * 5) and of the slice GridAt takes.
std::string Rule(char left, char joint, char right) {
  std::string row(1, left);
  for (int i = 0; i < 7; ++i) row += (i ? std::string(1, joint) : "") + std::string(4, '\xC4');
  return row + right;
}

std::string GridAt(const ScreenBuffer& screen, int row) {
  return screen.RowText(row).substr(22, 36);
}

// Week n sits on row 4 + 2n, so four full weeks end on row 12 and the frame closes on row 13.
// Today is the 10th, so the 11th is the first day marked x for being still to come.
TEST(DrawCalendarTest, MonthFromSundayToSaturdayHasNoFillerCells) {
  RecordsEnv env;
  PlayerRecord record;
  record.DayFlags[2] = 1;  // the 3rd has been played
  DrawCalendar(*env.widgets, record, 10, 2, 2026, 28, 1);

  const ScreenBuffer& s = env.screen;
  EXPECT_EQ(s.RowText(2).substr(22, 22), std::string(14, ' ') + "Feb 2026");
  EXPECT_EQ(GridAt(s, 3), "\xDA" + std::string(34, '\xC4') + "\xBF");
  EXPECT_EQ(GridAt(s, 4), "\xB3 S    M    Tu   W    Th   F    S  \xB3");
  EXPECT_EQ(GridAt(s, 5), Rule('\xC3', '\xC2', '\xB4'));
  EXPECT_EQ(GridAt(s, 6), Cells({" 1 o", " 2 o", " 3 x", " 4 o", " 5 o", " 6 o", " 7 o"}));
  EXPECT_EQ(GridAt(s, 7), Rule('\xC3', '\xC5', '\xB4'));
  EXPECT_EQ(GridAt(s, 8), Cells({" 8 o", " 9 o", "10 o", "11 x", "12 x", "13 x", "14 x"}));
  EXPECT_EQ(GridAt(s, 12), Cells({"22 x", "23 x", "24 x", "25 x", "26 x", "27 x", "28 x"}));
  EXPECT_EQ(GridAt(s, 13), Rule('\xC0', '\xC1', '\xD9'));
  EXPECT_EQ(s.RowText(14), std::string(80, ' '));
  EXPECT_EQ(s.RowText(18).substr(25, 31), "x means the day is not playable");
  EXPECT_EQ(s.RowText(19).substr(20, 41), "o means the day is available to be played");

  // Colours: frame light cyan, header white, marks green or red.
  EXPECT_EQ(s.At(23, 6).attr, 0x0B);
  EXPECT_EQ(s.At(25, 4).attr, 0x0F);
  EXPECT_EQ(s.At(24, 6).attr, 0x0A);
  EXPECT_EQ(s.At(27, 6).attr, 0x0A);
  // The cell of the 3rd starts at column 24 + 2 * 5 = 34, which puts its x in column 37.
  EXPECT_EQ(s.At(37, 6).attr, 0x0C);
  EXPECT_EQ(s.At(28, 6).attr, 0x0B);
}

// Weekdays count from Sunday as 1, so 3 leaves two empty cells; 2 + 31 = 33 cells need five weeks,
// and the bottom moves to row 15.
TEST(DrawCalendarTest, MonthFromTuesdayStartsAndEndsWithEmptyCells) {
  RecordsEnv env;
  DrawCalendar(*env.widgets, PlayerRecord{}, 22, 12, 2026, 31, 3);
  const ScreenBuffer& s = env.screen;
  EXPECT_EQ(s.RowText(2).substr(22, 22), std::string(14, ' ') + "Dec 2026");
  EXPECT_EQ(GridAt(s, 6), Cells({"    ", "    ", " 1 o", " 2 o", " 3 o", " 4 o", " 5 o"}));
  EXPECT_EQ(GridAt(s, 12), Cells({"20 o", "21 o", "22 o", "23 x", "24 x", "25 x", "26 x"}));
  EXPECT_EQ(GridAt(s, 14), Cells({"27 x", "28 x", "29 x", "30 x", "31 x", "    ", "    "}));
  EXPECT_EQ(GridAt(s, 15), Rule('\xC0', '\xC1', '\xD9'));
  EXPECT_EQ(s.At(58, 14).attr, 0x0B);
}

TEST(DaysInMonthTest, FebruaryOfEveryFourthYearHas29Days) {
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  // Century years get no exception: 1900 divides by four and is expected to have 29 days.
  EXPECT_EQ(DaysInMonth(1900, 2), 29);
  EXPECT_EQ(DaysInMonth(2026, 2), 28);
  EXPECT_EQ(DaysInMonth(2026, 4), 30);
  EXPECT_EQ(DaysInMonth(2026, 12), 31);
}

// A remote caller on 12/22/26 who has played the 5th.
struct CalendarRun {
  RecordsEnv env{DateTime{2026, 12, 22, 10, 0, 0, 0}, true};
  PlayerFile players{*env.host, env.config, env.context};

  CalendarRun() {
    players.OpenPlayerFile();
    players.FindOrCreatePlayer("BOB", "SMITH");
    players.Record().DayFlags[4] = 1;
  }
  // Types `entry` and Enter once the prompt is up, and 99 later.
  int Enter(const std::string& entry) {
    const int64_t now = env.clock.MonotonicMs();
    env.line.Type(entry + "\r", now + 50);
    // A rejected entry brings the prompt back, and this 99 then leaves the calendar; an accepted
    // entry returns before it is read.
    env.line.Type("99\r", now + 20000);
    return MakeUpCalendar(*env.widgets, players, env.config, env.context);
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (size_t at = env.line.sent.find(text); at != std::string::npos;
         at = env.line.sent.find(text, at + 1))
      ++n;
    return n;
  }
};

TEST(MakeUpCalendarTest, EntriesAreCheckedBeforeADayIsChosen) {
  struct Case {
    const char* entry;
    int result;
    int invalid;
    int cannot;
  };
  // On the 22nd, day 23 is still to come and day 5 is already played, so both are real days that
  // are refused; 32 and "9 " do not count as days at all.
  const Case cases[] = {
      {"0", 99, 1, 0},  {"a", 99, 1, 0},   {"32", 99, 1, 0}, {"9 ", 99, 1, 0},
      {"23", 99, 0, 1}, {"5", 99, 0, 1},   {"22", 22, 0, 0}, {"3", 3, 0, 0},
      {"99", 99, 0, 0},
  };
  for (const auto& c : cases) {
    CalendarRun run;
    EXPECT_EQ(run.Enter(c.entry), c.result) << c.entry;
    EXPECT_EQ(run.Count("Invalid day entered!"), c.invalid) << c.entry;
    EXPECT_EQ(run.Count("You cannot play that day!"), c.cannot) << c.entry;
    EXPECT_EQ(run.env.context.PlayDay, c.result == 99 ? 22 : c.result) << c.entry;
  }
}

TEST(MakeUpCalendarTest, LogsTheCalendarWhenThePlayLogIsOn) {
  CalendarRun run;
  run.env.config.PlayLogEnabled = true;
  run.Enter("99");
  std::string log;
  ASSERT_EQ(ReadWholeFile("VEKOIL.1", log), 0);
  EXPECT_NE(log.find("User Bob Smith displayed make up days calendar\r\n"), std::string::npos);
}

TEST(MakeUpDaysAvailableTest, MakeUpDaysAreOfferedAfterTheStartDayWhileSomethingIsLeft) {
  struct Case {
    int16_t today;
    int16_t made_up;
    uint8_t extra_left;
    bool all_played;
    bool offered;
  };
  const Case cases[] = {
      {5, 0, 2, false, false},  // on the start day itself
      {6, 0, 2, false, true},   {6, 2, 2, false, true},  // counts 0 to 2 pass
      {6, 3, 2, false, false},  {6, 0, 0, false, false},
      {6, 0, 2, true, false},
  };
  CalendarRun run;
  auto& env = run.env;
  auto& players = run.players;
  for (const auto& c : cases) {
    env.context.TodayDay = c.today;
    env.context.MakeUpCount = c.made_up;
    players.Record().ExtraDaysLeft = c.extra_left;
    // One player serves the whole table, so the 5th set by the constructor has to be cleared
    // before the case's own flags go in.
    players.Record().DayFlags.fill(0);
    if (c.all_played)
      for (int d = 0; d < c.today; ++d) players.Record().DayFlags[d] = 1;
    EXPECT_EQ(MakeUpDaysAvailable(players, env.config, env.context), c.offered)
        << c.today << " " << c.made_up << " " << int(c.extra_left);
  }
}

}  // namespace
}  // namespace vek
