/*
 * Draws the administration screen and loops over its pull-down menu, looking each pick up in a
 * table of actions. The actions ask through the shared prompts and the entry form, then read or
 * write the league's files, passing file results to CheckIo or showing an error box.
 * DrawMainScreen has to run before AdminMenu, because the loop puts back the screen it saved, both
 * before the menu opens and before an action draws. That is also why actions leave their boxes
 * standing when they return.
 */
#include "voibbs/admin.h"

#include <cstdio>
#include <span>

#include "platform/process/program_end.h"
#include "text/format.h"
#include "ui/draw.h"
#include "ui/form.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "voibbs/error_screen.h"
#include "voibbs/jobs.h"
#include "voibbs/league_compile.h"
#include "voibbs/printer.h"

namespace vek {
namespace {

using ui::Attr;

constexpr uint8_t kShadeAttr = Attr(color::kWhite, color::kBlue);
constexpr uint8_t kBarAttr = Attr(color::kWhite, color::kCyan);
constexpr uint8_t kClockAttr = Attr(color::kYellow, color::kCyan);
constexpr uint8_t kBottomAttr = Attr(color::kYellow, color::kBlack);
constexpr uint8_t kFormAttr = Attr(color::kWhite, color::kBlue);
constexpr uint8_t kCautionAttr = Attr(color::kYellow, color::kRed);
constexpr uint8_t kCautionTextAttr = Attr(color::kWhite, color::kRed);
constexpr uint8_t kGreenAttr = Attr(color::kWhite, color::kGreen);
constexpr uint8_t kGreenTitleAttr = Attr(color::kYellow, color::kGreen);

// Limits for WaitKey, so a result or notice does not hold the program up when no key comes.
constexpr int kShortWaitMs = 3000;
constexpr int kLongWaitMs = 10000;

constexpr std::string_view kOutOfRange = "BBS Number Out of Range!";
constexpr std::string_view kFormFooter = " Press [ESC] to quit or [F10] to save ";
constexpr std::string_view kPressAnyKey = "[ Press any key to return... ]";
constexpr const char* kListingName = "BBSLIST.TXT";

// The order here decides the picks that kActions matches on: "Print League BBSs" is the fourth
// entry under the first title, so {1, 4}. Adding, removing or moving an entry means changing that
// table too.
const std::vector<std::string> kMenuEntries = {
    "\\League  ",
    "Add a New BBS           ",
    "Edit an Existing BBS    ",
    "Delete a BBS            ",
    "Print League BBSs       ",
    "\\Reset   ",
    "Reset League Data Files    (RESET)",
    "\\Process ",
    "Create Daily File          (DAILY)",
    "Process File From Host  (INCOMING)",
    "Daily Host Maintenance (DAILYHOST)",
    "\\About   ",
    "About Vek Oil InterBBS",
};

// Each label is 12 characters wide and is written at column 8, which is why the form's fields
// start at column 20. DeleteBbs uses the same labels for its read-only view.
const std::string_view kLabels[] = {" BBS Name : ", "BBS Sysop : ", " BBS City : ", "BBS Phone : "};

constexpr ui::Rect kFormBox{5, 5, 75, 12};

// The four fields of the entry form, bound to a BBS's texts.
ui::Form EntryForm(const BbsListEntry& bbs) {
  // The order of the fields is the index RunEntryForm reads them back by: 0 name, 1 sysop, 2 city,
  // 3 phone. Their rows, 7 to 10, match the rows the labels are drawn on.
  ui::Form form;
  form.fields = {
      {20, 7, 30, ui::Mask::kFirstUpper, bbs.Name},
      {20, 8, 19, ui::Mask::kFirstUpper, bbs.Sysop},
      {20, 9, 19, ui::Mask::kAny, bbs.City},
      {20, 10, 15, ui::Mask::kAny, bbs.Phone},
  };
  return form;
}

// The entry form titled `title`; the BBS as saved, or none after Esc.
std::optional<BbsListEntry> RunEntryForm(LeagueUtility& u, const std::string& title,
                                         const BbsListEntry& bbs) {
  u.DrawBox(kFormBox, kFormAttr, title);
  for (int i = 0; i < 4; ++i) u.WriteAt(8, 7 + i, kFormAttr, kLabels[i]);
  u.CentreAt(kFormBox.bottom, kFormBox.left, kFormBox.right, kFormAttr, kFormFooter);
  ui::Form form = EntryForm(bbs);
  if (form.Run(u.Console()) != ui::FormEnd::kSave) return std::nullopt;
  // Starts from the record passed in, so whatever the form does not show, such as Number, is
  // carried over unchanged.
  BbsListEntry saved = bbs;
  saved.Name = form.Value(0);
  saved.Sysop = form.Value(1);
  saved.City = form.Value(2);
  saved.Phone = form.Value(3);
  return saved;
}

// Asks for the number of an existing BBS and reads its record; none after
// Esc or when the number is out of range (after the error box).
std::optional<BbsListEntry> AskExistingBbs(LeagueUtility& u, std::string_view prompt,
                                           OperationScope& op) {
  const std::optional<int32_t> number = ui::AskNumber(u.Console(), 22, 10, prompt, 4, 1);
  if (!number) return std::nullopt;
  if (!LeagueNumberInRange(*number, u.BbsList().RecordCount())) {
    u.LeagueErrorBox(kOutOfRange);
    return std::nullopt;
  }
  BbsListEntry bbs;
  // This read is step 1 of the caller's operation, so callers that go on to write use step 2.
  op.Step(1);
  CheckIo(ReadBbsRecord(u.BbsList(), *number, bbs));
  // The prompt takes at most four digits, so the number is at most 9999 and fits int16_t.
  bbs.Number = static_cast<int16_t>(*number);  // the record's place is its number
  return bbs;
}

// Runs as the menu's idle callback. The time is padded to 10 columns so that a shorter text covers
// a longer one: without it, going from "12:59 p.m." to "1:00 p.m." would leave the last full stop
// behind.
void ShowClock(LeagueUtility& u) {
  const DateTime now = u.GetClock().Now();
  u.WriteAt(5, 23, kClockAttr, DateText(now));
  u.WriteAt(65, 23, kClockAttr, PadRight(MenuTimeText(now), 10, ' '));
}

// The menu's actions by main and sub entry.
struct MenuAction {
  ui::MenuPick pick;
  // A plain function pointer, so an entry can be a function or a lambda without captures;
  // NodeDaily takes a second argument and is wrapped in one.
  void (*run)(LeagueUtility&);
};

const MenuAction kActions[] = {
    {{1, 1}, AddBbs},
    {{1, 2}, EditBbs},
    {{1, 3}, DeleteBbs},
    {{1, 4}, PrintBbsList},
    {{2, 1}, ResetLeague},
    {{3, 1}, [](LeagueUtility& u) { NodeDaily(u, true); }},
    {{3, 2}, Incoming},
    {{3, 3}, HostDaily},
    {{4, 1}, ShowAbout},
};

// A pick that has no row in the table does nothing.
void RunMenuPick(LeagueUtility& u, const ui::MenuPick& pick) {
  for (const MenuAction& action : kActions) {
    if (action.pick == pick) action.run(u);
  }
}

std::string TwoDigits(int value) {
  char text[8];
  // The remainder keeps the number to two digits, so it fits the buffer; 5 becomes "05".
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

}  // namespace

std::string MenuTimeText(const DateTime& now) {
  // Hours 0 and 12 both show as 12 and the suffix tells them apart: 0:05 is "12:05 a.m." and 12:30
  // is "12:30 p.m.".
  const int hour = now.hour % 12 == 0 ? 12 : now.hour % 12;
  return std::to_string(hour) + ":" + TwoDigits(now.minute) + (now.hour < 12 ? " a.m." : " p.m.");
}

void DrawMainScreen(LeagueUtility& u) {
  ScreenBuffer& screen = u.Screen();
  screen.SetWindow(1, ScreenBuffer::kRows);
  // The background goes first, since it covers the full screen and the bars and texts are drawn
  // over it.
  ui::Fill(screen, ui::kFullScreen, 0xB0, kShadeAttr);
  ui::Fill(screen, ui::Rect{1, 1, 80, 1}, ' ', kBarAttr);
  u.DrawBox(ui::Rect{1, 22, 80, 24}, kBarAttr);
  u.CentreAt(23, 1, 80, kBarAttr, "Vek Oil v1.0 InterBBS Utility Program");
  ui::Fill(screen, ui::Rect{1, 25, 80, 25}, ' ', kBottomAttr);
  u.CentreAt(21, 1, 80, kShadeAttr, "  InterBBS Setup for BBS: " + u.Config().BbsName + "  ");
  screen.SetCursorVisible(false);
  // Saved without menu bar and clock, so AdminMenu draws the bar again after each restore and the
  // actions start on a screen without it.
  u.SaveMainScreen();
  u.Present();
}

void AdminMenu(LeagueUtility& u) {
  OperationScope op(operation::kAdminMenu);
  ui::PullDownMenu menu(kMenuEntries);
  ui::MenuPick last{1, 1};
  for (;;) {
    u.RestoreMainScreen();
    menu.DrawBar(u.Screen());
    ui::MenuPick pick;
    {
      // The inner block ends the idle scope as soon as the menu returns, so the clock is not drawn
      // over an action's boxes while that action waits for keys.
      ui::Console::IdleScope clock(u.Console(), [&u] { ShowClock(u); });
      pick = menu.Run(u.Console(), last);
    }
    if (pick.main == 0) return;
    // Reopens the menu on the entry just used.
    last = pick;
    u.RestoreMainScreen();
    RunMenuPick(u, pick);
  }
}

void AddBbs(LeagueUtility& u) {
  OperationScope op(operation::kAddBbs);
  RecordFile& list = u.BbsList();
  const int32_t count = list.RecordCount();
  // Checked before the form opens, so nobody fills it in for a league that is already full.
  if (!CanAppendBbs(count)) {
    u.LeagueErrorBox(kLeagueFullMessage);
    return;
  }
  // Record 0 is the header, so the record count is also the next BBS number: a header and four
  // BBSs make 5 records, and the new one is #5. An empty list still shows #1. The number is only
  // for the title; AppendBbs is not given it.
  const int32_t number = count > 0 ? count : 1;
  const std::optional<BbsListEntry> bbs =
      RunEntryForm(u, "[ Enter New League BBS #" + std::to_string(number) + " ]", BbsListEntry{});
  if (!bbs) return;
  op.Step(1);
  const AppendBbsResult added = AppendBbs(list, *bbs);
  CheckIo(added.DosError);
}

void EditBbs(LeagueUtility& u) {
  OperationScope op(operation::kEditBbs);
  const std::optional<BbsListEntry> bbs = AskExistingBbs(u, "  BBS Number To Edit: ", op);
  if (!bbs) return;
  const std::optional<BbsListEntry> saved =
      RunEntryForm(u, "[ Change BBS #" + std::to_string(bbs->Number) + " Info ]", *bbs);
  if (!saved) return;
  op.Step(2);
  // Number was set from the number typed, not from the stored record, so the write goes back to
  // the place the record was read from.
  CheckIo(WriteBbsRecord(u.BbsList(), saved->Number, *saved));
}

void DeleteBbs(LeagueUtility& u) {
  OperationScope op(operation::kDeleteBbs);
  const std::optional<BbsListEntry> found = AskExistingBbs(u, "  BBS Number To Delete: ", op);
  if (!found) return;
  const BbsListEntry& bbs = *found;
  const ui::Rect box{5, 5, 75, 13};
  u.DrawBox(box, kFormAttr, "[ Delete BBS #" + std::to_string(bbs.Number) + " ]");
  const std::string values[] = {bbs.Name, bbs.Sysop, bbs.City, bbs.Phone};
  for (int i = 0; i < 4; ++i) u.WriteAt(8, 7 + i, kFormAttr, std::string(kLabels[i]) + values[i]);
  u.CentreAt(box.bottom, box.left, box.right, kFormAttr, kFormFooter);
  // Preset to No, so Enter alone keeps the BBS; Esc does the same. The question box stands at row
  // 18, below the record, which stays readable while the user decides.
  if (!ui::AskYesNo(u.Console(), 17, 18, " Are you SURE you want to DELETE this BBS? ", false)) {
    ui::MessageBox(u.Screen(), 28, 10, "  " + bbs.Name + " NOT Deleted...  ", kGreenAttr);
    u.WaitKey(kShortWaitMs);
    return;
  }
  op.Step(2);
  // This is the overload that takes the list and a number and returns a result for CheckIo, not a
  // recursive call.
  CheckIo(DeleteBbs(u.BbsList(), bbs.Number));
  const ui::Rect caution{5, 5, 75, 12};
  u.DrawBox(caution, kCautionAttr, "[ CAUTION!!!!! ]");
  u.WriteAt(8, 7, kCautionTextAttr,
            "After deleting a BBS from the MASTIBBS.DAT file, it is EXTREMELY");
  u.WriteAt(8, 8, kCautionTextAttr,
            "important that you re-distribute this file to all the participating");
  u.WriteAt(8, 9, kCautionTextAttr,
            "BBSs.  Failure to do so will cause problems in score compilation.");
  u.CentreAt(caution.bottom, caution.left, caution.right, kCautionAttr, kPressAnyKey);
  u.WaitKey(kLongWaitMs);
}

// Builds the whole listing as one string, which PrintBbsList sends unchanged to the file or the
// printer. A list with nothing to show still gives one page with a header.
std::string BbsListing(const std::vector<BbsListEntry>& list, const std::string& date) {
  constexpr int kPageLines = 54;
  // Must equal the number of line() calls per BBS below. With the 3 header lines, seven BBSs fill
  // 3 + 7 * 7 = 52 lines; an eighth would make 59, over the limit of 54, and starts a new page.
  constexpr int kEntryLines = 7;
  std::string out;
  int page = 0;
  int lines = 0;
  auto line = [&out](std::string_view text) {
    out += text;
    out += "\r\n";
  };
  auto header = [&] {
    ++page;
    line(PadCentre("Vek Oil v1.0 InterBBS Listing", 80, ' '));
    line("Date: " + date + std::string(54, ' ') + "Page: " + std::to_string(page));
    line("");
    // Counts the three lines just written; the form feed line before them is left out of the
    // count.
    lines = 3;
  };
  header();
  for (size_t i = 1; i < list.size(); ++i) {
    const BbsListEntry& bbs = list[i];
    // Skipped before the page check, so a record left out never causes a page break.
    if (bbs.Name.size() <= 3) continue;
    if (lines + kEntryLines > kPageLines) {
      line("\f");
      header();
    }
    line("BBS Number        : " + std::to_string(bbs.Number));
    line("BBS Name          : " + bbs.Name);
    line("BBS City          : " + bbs.City);
    line("BBS Phone Number  : " + bbs.Phone);
    line("");
    line(std::string(72, '='));
    line("");
    lines += kEntryLines;
  }
  // Closes the last page. Breaks inside the loop come only just before a BBS is written, so a full
  // last page is not followed by an empty one.
  line("\f");
  return out;
}

void PrintBbsList(LeagueUtility& u) {
  OperationScope op(operation::kPrintBbsList);
  const std::optional<int> target =
      ui::PickList(u.Console(), 30, 9, "Please Choose", {"- File", "- Printer"}, 20);
  if (!target) return;
  std::string printer;
  if (*target == 1) {
    // An empty name means no printer is ready; this is settled before the list is read.
    printer = ReadyPrinter();
    if (printer.empty()) {
      u.LeagueErrorBox("Printer is not ready!!!!");
      return;
    }
  }
  std::vector<BbsListEntry> list;
  op.Step(1);
  CheckIo(ReadBbsList(u.BbsList(), list));
  const std::string listing = BbsListing(list, DateText(u.GetClock()));
  if (*target == 0) {
    // The name is joined straight to the directory, so ProgramDir() has to end with a separator. A
    // failure here or in printing shows an error box instead of going through CheckIo.
    if (ReplaceFile(u.ProgramDir() + kListingName, listing) != 0) {
      u.LeagueErrorBox(std::string("Problem printing to ") + kListingName);
    }
  } else if (!PrintText(printer, listing)) {
    u.LeagueErrorBox("Problem printing to " + printer);
  }
}

// Starts as soon as it is picked, without a question. It replaces the league score file with an
// empty one made for the current time and does not touch the BBS list.
void ResetLeague(LeagueUtility& u) {
  OperationScope op(operation::kResetLeague);
  const ui::Rect box{5, 3, 75, 20};
  u.DrawBox(box, kGreenAttr);
  u.CentreAt(5, box.left, box.right, kGreenTitleAttr, "[ Reset League ]");
  u.CentreAt(9, box.left, box.right, kGreenAttr, "Resetting Master Score File.....");
  // Shows the message before the write starts; the key prompt is added only after CheckIo has
  // returned.
  u.Present();
  op.Step(1);
  CheckIo(WriteLeagueScoreFile(u.ProgramDir() + kLeagueScoreFileName,
                               EmptyLeagueScoreFile(u.GetClock().Now())));
  u.CentreAt(15, box.left, box.right, kGreenAttr, kPressAnyKey);
  u.WaitKey(kShortWaitMs);
}

void ShowAbout(LeagueUtility& u) {
  const ui::Rect box{5, 5, 75, 16};
  u.DrawBox(box, kGreenAttr);
  u.CentreAt(box.top, box.left, box.right, kGreenTitleAttr, "[ About Vek Oil InterBBS ]");
  const char* lines[] = {
      "Vek Oil InterBBS links your BBS with other BBSs in a league.  This",
      "will allow you to start a league of BBSs to compete with.  This  ",
      "gives you many more people to play against, and makes the game a",
      "a lot more fun.  To get your own league going, refer to the      ",
      "Vek Oil documentation on how to set it up for InterBBS  ",
  };
  // The bound must match the number of texts above; they take rows 7 to 11, inside the box.
  for (int i = 0; i < 5; ++i) u.WriteAt(8, 7 + i, kGreenAttr, lines[i]);
  u.CentreAt(box.bottom, box.left, box.right, kGreenAttr, kPressAnyKey);
  u.WaitKey(kLongWaitMs);
}

}  // namespace vek
