/*
 * Draws a month grid cell by cell, then loops on a two-character prompt until an entry settles the
 * matter. MakeUpCalendar takes the month and year from the door's clock and the current day from
 * the context, draws once through DrawCalendar and afterwards rewrites only the prompt rows. Both
 * functions apply the same test to the player record, so a day marked o is one the prompt accepts.
 * The choice leaves through context.PlayDay as well as the return value.
 */
#include "screens/makeup_calendar.h"

#include <array>
#include <string>

#include "text/format.h"

namespace vek {

namespace {

constexpr std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr int kFrameColor = 11;

// A horizontal grid line: left end, seven cells of four dashes joined by
// `joint`, right end.
std::string GridLine(char left, char joint, char right) {
  // The result is 36 characters wide: 7 cells of 4, 6 joints and 2 ends, matching the 34 dashes
  // and 2 corners of the top line.
  std::string line(1, left);
  for (int cell = 0; cell < 7; ++cell) {
    if (cell > 0) line += joint;
    line += std::string(4, '\xC4');
  }
  return line + right;
}

}  // namespace

void DrawCalendar(Widgets& widgets, const PlayerRecord& record, int today, int month, int year,
                  int days, int first_weekday) {
  Door& door = widgets.GetDoor();
  widgets.ScreenGoto(23, 2);
  widgets.ScreenColor(15, 0);
  door.DoorWrite(std::string(14, ' ') + kMonthNames[(month - 1) % 12] + " " + IntToText(year));

  widgets.ScreenColor(kFrameColor, 0);
  widgets.ScreenGoto(23, 3);
  door.DoorWriteLn("\xDA" + std::string(34, '\xC4') + "\xBF");
  widgets.ScreenGoto(23, 4);
  door.DoorWrite("\xB3 ");
  widgets.ScreenColor(15, 0);
  door.DoorWrite("S    M    Tu   W    Th   F    S  ");
  widgets.ScreenColor(kFrameColor, 0);
  door.DoorWriteLn("\xB3");
  widgets.ScreenGoto(23, 5);
  door.DoorWriteLn(GridLine('\xC3', '\xC2', '\xB4'));
  widgets.ScreenGoto(23, 6);
  door.DoorWrite("\xB3");
  // One blank cell stands for each weekday before the 1st: a month starting on Wednesday (4) gets
  // three.
  for (int weekday = 1; weekday < first_weekday; ++weekday) door.DoorWrite("    \xB3");

  int weekday = first_weekday;
  for (int day = 1; day <= days; ++day, weekday = weekday % 7 + 1) {
    // The first week's row is already begun above, so a 1st that falls on Sunday starts no new
    // one.
    if (weekday == 1 && day != 1) {
      door.DoorWrite("\n\r");
      door.DoorWriteLn(std::string(22, ' ') + GridLine('\xC3', '\xC5', '\xB4'));
      door.DoorWrite(std::string(22, ' ') + "\xB3");
    }
    const bool open = !DayPlayed(record, day) && day <= today;
    widgets.ScreenColor(open ? 10 : 12, 0);
    door.DoorWrite(PadLeft(IntToText(day), 2, ' ') + (open ? " o" : " x"));
    widgets.ScreenColor(kFrameColor, 0);
    door.DoorWrite("\xB3");
  }

  // `weekday` is now the weekday after the last day: fill up to Saturday.
  const int last_weekday = (weekday + 5) % 7 + 1;
  // With the last day on a Tuesday, weekday is 4, last_weekday is (4 + 5) % 7 + 1 = 3, and four
  // cells follow; a Saturday gives 7 and none.
  for (int filler = last_weekday; filler <= 6; ++filler) door.DoorWrite("    \xB3");

  door.DoorWrite("\n\r");
  door.DoorWriteLn(std::string(22, ' ') + GridLine('\xC0', '\xC1', '\xD9'));
  // Six weeks, the longest grid, end with the bottom line on row 17, so these rows stay clear.
  widgets.WriteAt(26, 18, 12, 0, "x means the day is not playable");
  widgets.WriteAt(21, 19, 10, 0, "o means the day is available to be played");
}

int MakeUpCalendar(Widgets& widgets, const PlayerFile& players, const GameConfig& config,
                   PlayContext& context) {
  Door& door = widgets.GetDoor();
  const DateTime now = door.GetClock().Now();
  const int days = DaysInMonth(now.year, now.month);
  const int first_weekday = DayOfWeek(now.year, now.month, 1);
  const PlayerRecord& record = players.Record();
  const int today = context.TodayDay;

  WriteActivityLog(door.GetClock(), config.PlayLogEnabled, true, context.LogFileName,
                   "User " + ProperCase(door.Session().UserName) +
                       " displayed make up days calendar");
  widgets.ScreenColor(15, 0);
  door.DoorClearScreen();
  DrawCalendar(widgets, record, today, now.month, now.year, days, first_weekday);

  for (;;) {
    widgets.WriteAt(50, 20, 15, 0, "   ");
    widgets.WriteAt(30, 20, 15, 0, "Enter Make Up Day > ");
    widgets.WriteAt(30, 21, 15, 0, "Enter 99 to exit");
    widgets.ScreenGoto(50, 20);
    // Keys pressed during the pause after a rejected entry are dropped here, so they don't become
    // the next answer.
    door.DrainKeys();
    const std::string entry = door.DoorReadLine(2);
    const int n = NumberOfText(entry);
    const bool exit = entry == "99";

    // 99 lies above every month's length and would be refused as a day without the exit test.
    if ((n > days || n < 1) && !exit) {
      widgets.Alert();
      widgets.WriteAt(30, 22, 12, 0, "Invalid day entered!");
      widgets.PauseMs(1500);
      widgets.WriteAt(30, 22, 15, 0, std::string(20, ' '));
    }
    if (n >= 1 && n <= days && (DayPlayed(record, n) || n > today)) {
      widgets.Alert();
      widgets.WriteAt(30, 22, 12, 0, "You cannot play that day!");
      widgets.PauseMs(1500);
      widgets.WriteAt(30, 22, 15, 0, std::string(25, ' '));
    }
    if (n >= 1 && n <= today && n <= 31 && !DayPlayed(record, n)) {
      context.PlayDay = static_cast<int16_t>(n);
      return n;
    }
    if (exit) return kMakeUpExit;
  }
}

}  // namespace vek
