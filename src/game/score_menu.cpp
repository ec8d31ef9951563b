#include "game/score_menu.h"

#include <cctype>
#include <string>
#include <vector>

#include "league/league_files.h"
#include "league/league_standings.h"
#include "platform/screen/colors.h"
#include "platform/files/files.h"
#include "platform/process/program_end.h"
#include "text/format.h"

namespace vek {
namespace {

using namespace color;

constexpr int kPageLimit = 21;
constexpr int kNonStopLimit = 9999;
constexpr int kScoresFirstLine = 12;
constexpr int kListFirstLine = 4;

constexpr std::string_view kScoresMissing = "InterBBS Score File Not Found...";
constexpr std::string_view kListMissing = "InterBBS Bulletin Board Listing File Not Found...";
constexpr std::string_view kCorrupted = "InterBBS Score file is Corrupted!";

// DOS error of a read past the end: a league score file cut short.
constexpr int kReadPastEnd = 100;

std::string Esc(std::string_view code) { return "\x1b[" + std::string(code); }
std::string Sgr(std::string_view code) { return Esc(code) + "m"; }
std::string Chars(int count, uint8_t ch) { return std::string(count, static_cast<char>(ch)); }

// Right-justified in `width` without ever cutting the text, so a long
// number shows whole and only pushes the line wider.
std::string RightIn(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return text;
  return PadLeft(text, width, ' ');
}

void WhiteOnBlackClear(Widgets& w) {
  w.ScreenColor(kWhite, kBlack);
  w.GetDoor().DoorClearScreen();
}

void PressAKey(Door& door) {
  door.DoorWrite(PadCentre("Press a key to continue...", 79, ' '));
  door.DoorGetKey();
}

void ShowBulletin(Widgets& w, const ScoreFiles& files) {
  if (!files.ansi_bulletin.empty() && NamedFilePresent(files.ansi_bulletin)) {
    w.ShowTextFile(files.ansi_bulletin, 23);
  } else if (!files.ascii_bulletin.empty() && NamedFilePresent(files.ascii_bulletin)) {
    w.ShowTextFile(files.ascii_bulletin, 23);
  }
}

// A line that fills all 80 columns, and the row after it reached alike on
// every terminal: the door's own screen wraps at once at the last column,
// a terminal of the xterm family holds the wrap until the next character,
// so a line end or cursor move after the line would land a row apart. Below
// it the cursor is placed on the next row; on the window's last row, where
// the door's screen scrolls, a blank and a backspace take the wrap on both
// kinds of terminal alike.
void WriteFullLine(Door& door, const std::string& text) {
  const ScreenBuffer& screen = door.Screen();
  const int row = screen.WhereY();
  const int last_row = screen.WindowBottom() - screen.WindowTop() + 1;
  door.DoorWrite(text);
  if (row < last_row) {
    door.DoorGotoXY(1, row + 1);
  } else {
    door.DoorWrite(" \b");
  }
}

// The closing line of both league screens: an empty line and a red rule.
void RedRule(Door& door) {
  door.DoorWriteLn();
  door.DoorWriteLn(Sgr("0;31;40") + Chars(79, 223));
}

// The page state of a league screen: the line counter and the limit, which
// becomes unreachable once the caller asks for non-stop.
struct Pager {
  int line;
  int limit = kPageLimit;
};

// Counts `lines` more lines; at a full page asks the caller and redraws the
// header. False when the caller stops.
template <typename Header>
bool NextLines(Widgets& w, Pager& pager, int lines, int first_line, const Header& header) {
  pager.line += lines;
  if (pager.line <= pager.limit) return true;
  const char answer = w.MorePrompt();
  if (answer == 'S') return false;
  if (answer == 'N') pager.limit = kNonStopLimit;
  WhiteOnBlackClear(w);
  header();
  pager.line = first_line;
  return true;
}

// Centred in `width` characters (colour sequences count) like PadCentre, but
// without the blanks on the right: the last-month line's text is wider
// than 80 columns with them, and the wrap would push the header a line down.
std::string CentreNoTail(const std::string& text, int width) {
  if (static_cast<int>(text.size()) >= width) return PadCentre(text, width, ' ');
  return std::string((width - text.size()) / 2, ' ') + text;
}

std::string ScorerLine(std::string_view title, const HighScorer& scorer) {
  return CentreNoTail(std::string(title) + Sgr("37") + "InterBBS " + Sgr("32") + "Hi Scorer: " +
                       Sgr("37") + scorer.Name + " " + Sgr("32") + "with " + Sgr("37") + "$" +
                          WithCommas(scorer.Score),
                      111);
}

void ScoresHeader(Door& door, const LeagueScoreFile& scores) {
  door.DoorWriteLn(PadCentre(Sgr("37") + "\xFE " + Sgr("33") + "Vek Oil! " + Sgr("37") +
                                 "InterBBS " + Sgr("33") + "High Scores " + Sgr("37") + "\xFE",
                             104, ' '));
  door.DoorWriteLn(Esc("23C") + Sgr("0;1;36;40") + "Last updated on " + Sgr("37") + scores.Date +
                   " " + Sgr("36") + "AT " + Sgr("37") + scores.Time);
  door.DoorWriteLn(Sgr("0;31;40") + Chars(79, 196));
  door.DoorWriteLn(ScorerLine(Sgr("1;32") + "All Time ", scores.AllTime));
  door.DoorWriteLn(Esc("6C") + Sgr("37") + Chars(69, 196));
  door.DoorWriteLn(ScorerLine(Sgr("32") + "Last Months ", scores.LastMonth));
  door.DoorWriteLn(Sgr("0;31;40") + Chars(79, 205));
  door.DoorWriteLn(Esc("11C") + Sgr("1;36") + "Player" + Esc("22C") + "Days   Games");
  door.DoorWriteLn("   Number  Name" + Esc("23C") + "Played  Played   Last Day    Total Score");
  door.DoorWriteLn(Sgr("0;37;40") +
                   "BBS Playing On             Sysop Name           City             BBS Phone");
  door.DoorWriteLn(Sgr("31") + Chars(79, 205));
}

// Name, sysop, city and phone in exactly 80 columns.
std::string BbsColumns(const BbsListEntry& bbs) {
  return PadRight(bbs.Name, 25, ' ') + "  " + PadRight(bbs.Sysop, 20, ' ') + " " +
         PadRight(bbs.City, 15, ' ') + "  " + PadRight(bbs.Phone, 15, ' ');
}

std::string EntryLine(int position, const LeagueEntry& entry) {
  const std::string date = entry.LastPlayed;
  const int day = date.size() >= 5 ? NumberOfText(date.substr(3, 2)) : 0;
  return "    " + Sgr("1;33") + RightIn(IntToText(position), 2) + ".    " + Sgr("1;37") +
         ProperCase(PadRight(entry.Name, 25, ' ')) + Sgr("1;33") + "    " +
         RightIn(IntToText(entry.DaysPlayed), 2) + "     " + Sgr("1;33") +
         RightIn(IntToText(entry.GamesPlayed), 3) + "       " + Sgr("1;32") +
         PadRight(IntToText(day) + OrdinalSuffix(day), 4, ' ') + "       " + Sgr("1;32") +
         RightIn(WithCommas(entry.Score), 10);
}

void ShowLeagueScores(Widgets& w, const ScoreFiles& files) {
  Door& door = w.GetDoor();
  if (!NamedFilePresent(files.league_list)) {
    w.ErrorBox(kListMissing);
    return;
  }
  RecordFile list_file;
  CheckIo(OpenBbsList(list_file, files.league_list));
  std::vector<BbsListEntry> list;
  CheckIo(ReadBbsList(list_file, list));

  // One read of the whole record: the host replaces the file by rename, so
  // this is either the old file or the new one.
  LeagueScoreFile scores;
  const int read = ReadLeagueScoreFile(files.league_scores, kLeagueSharedMode, scores);
  if (read == kReadPastEnd || (read == 0 && !IntegrityOk(scores))) {
    w.ErrorBox(kCorrupted);
    return;
  }
  CheckIo(read);

  WhiteOnBlackClear(w);
  auto header = [&] { ScoresHeader(door, scores); };
  header();
  Pager pager{kScoresFirstLine};
  for (const RankedPlayer& player : LeagueStandings(scores, list)) {
    door.DoorWriteLn(EntryLine(player.Place, *player.Entry));
    if (player.Bbs == nullptr) {
      door.DoorWriteLn(Sgr("0;37;40") + std::string(kBbsNotFoundText));
    } else {
      WriteFullLine(door, Sgr("0;37;40") + BbsColumns(*player.Bbs));
    }
    if (!NextLines(w, pager, 2, kScoresFirstLine, header)) return;
  }
  RedRule(door);
}

void ListHeader(Door& door) {
  door.DoorWriteLn(PadCentre(Sgr("37") + "\xFE " + Sgr("33") + "Vek Oil! " + Sgr("37") +
                                 "InterBBS " + Sgr("33") + "List " + Sgr("37") + "\xFE",
                             104, ' '));
  door.DoorWriteLn(Sgr("0;31;40") + Chars(79, 205));
  door.DoorWriteLn(Sgr("1;36") +
                   "BBS Name                   Sysop Name           City             BBS Phone");
  door.DoorWriteLn(Sgr("0;31;40") + Chars(79, 205));
}

void ShowLeagueList(Widgets& w, const ScoreFiles& files) {
  Door& door = w.GetDoor();
  RecordFile list_file;
  CheckIo(OpenBbsList(list_file, files.league_list));
  std::vector<BbsListEntry> list;
  CheckIo(ReadBbsList(list_file, list));

  WhiteOnBlackClear(w);
  auto header = [&] { ListHeader(door); };
  header();
  Pager pager{kListFirstLine};
  // Record 0 is the list's header record and is not shown.
  for (size_t i = 1; i < list.size(); ++i) {
    WriteFullLine(door, Sgr("1;37") + BbsColumns(list[i]));
    if (!NextLines(w, pager, 1, kListFirstLine, header)) return;
  }
  RedRule(door);
}

void DrawScoreMenu(Widgets& w) {
  constexpr int kLeft = 26;
  constexpr int kWidth = 28;  // frame included
  const std::string horizontal = Chars(kWidth - 2, 196);
  const std::string title = "[ Score Menu ]";
  const int before = (kWidth - 2 - static_cast<int>(title.size())) / 2;

  w.WriteAt(kLeft, 7, kCyan, kBlack, "\xDA" + Chars(before, 196));
  w.WriteAt(kLeft + 1 + before, 7, kYellow, kBlack, title);
  w.WriteAt(kLeft + 1 + before + static_cast<int>(title.size()), 7, kCyan, kBlack,
            Chars(kWidth - 2 - before - static_cast<int>(title.size()), 196) + "\xBF");
  auto side_row = [&](int row) {
    w.WriteAt(kLeft, row, kCyan, kBlack, "\xB3");
    w.WriteAt(kLeft + kWidth - 1, row, kCyan, kBlack, "\xB3");
  };
  side_row(8);
  w.WriteAt(kLeft + 1, 8, kWhite, kBlack, std::string(kWidth - 2, ' '));
  struct Choice {
    char key;
    const char* rest;
  };
  static constexpr Choice kChoices[] = {{'L', "]ocal Scores"},
                                        {'I', "]nter-BBS Scores"},
                                        {'O', "]ther BBS Info"},
                                        {'Q', "]uit Score Menu"}};
  int row = 9;
  for (const Choice& choice : kChoices) {
    side_row(row);
    w.WriteAt(kLeft + 1, row, kWhite, kBlack, "    [");
    w.WriteAt(kLeft + 6, row, kYellow, kBlack, std::string(1, choice.key));
    w.WriteAt(kLeft + 7, row, kWhite, kBlack, PadRight(choice.rest, kWidth - 9, ' '));
    ++row;
  }
  side_row(13);
  w.WriteAt(kLeft + 1, 13, kWhite, kBlack, std::string(kWidth - 2, ' '));
  w.WriteAt(kLeft, 14, kCyan, kBlack, "\xC0" + horizontal + "\xD9");
  w.WriteAt(kLeft + 1, 15, kDarkGrey, kBlack, Chars(kWidth, 223));  // the shadow
  w.ScreenColor(kWhite, kBlack);
}

char ScoreMenuKey(Door& door) {
  door.DrainKeys();
  for (;;) {
    const char key = static_cast<char>(std::toupper(door.DoorGetKey()));
    if (key == 'L' || key == 'I' || key == 'O' || key == 'Q') return key;
  }
}

}  // namespace

void ShowHighScores(Widgets& widgets, const ScoreFiles& files,
                    const std::function<void(std::string_view)>& log) {
  Door& door = widgets.GetDoor();
  log("User " + ProperCase(door.Session().UserName) + " viewed high score menu");

  // "Y" in either case means the BBS plays in a league.
  if (UpperCase(files.interbbs_flag) != "Y") {
    WhiteOnBlackClear(widgets);
    ShowBulletin(widgets, files);
    PressAKey(door);
    return;
  }

  for (;;) {
    WhiteOnBlackClear(widgets);
    DrawScoreMenu(widgets);
    const char key = ScoreMenuKey(door);
    if (key == 'Q') return;
    WhiteOnBlackClear(widgets);
    if (key == 'L') {
      ShowBulletin(widgets, files);
    } else if (key == 'I') {
      if (NamedFilePresent(files.league_scores)) {
        ShowLeagueScores(widgets, files);
      } else {
        widgets.ErrorBox(kScoresMissing);
      }
    } else {
      if (NamedFilePresent(files.league_list)) {
        ShowLeagueList(widgets, files);
      } else {
        widgets.ErrorBox(kListMissing);
      }
    }
    widgets.ScreenColor(kWhite, kBlack);
    PressAKey(door);
  }
}

}  // namespace vek
