/*
 * Paints the playing screen: the field in rows 1 to 16, two panels in rows 17 to 22 and a status
 * line in row 23. The field's background is rebuilt as a grid of coloured cells whenever rows of
 * it are drawn, and it shows the board with nothing owned or drilled. Ownership, drilling results
 * and figures come from the game state and are painted over it, so they must follow any drawing of
 * the background. The well picker and the banners borrow the message area and leave the rest of
 * the screen alone.
 */
#include "game/field_screen.h"

#include <array>
#include <cctype>
#include <string>

#include "platform/line/keyboard.h"
#include "text/format.h"

namespace vek {
namespace {

using namespace color;

// Rows and columns count from 1 as on the screen, so the grids are one larger each way and leave
// index 0 unused.
constexpr int kFieldRows = 16;
constexpr int kCols = 80;

// A cell left at its defaults is plain grass: a blank on green.
struct ArtCell {
  char ch = ' ';
  uint8_t fg = kWhite;
  uint8_t bg = kGreen;
};

using FieldArt = std::array<std::array<ArtCell, kCols + 1>, kFieldRows + 1>;  // [row][col]

// Where char is signed, codes above 127 turn negative, but the byte that is written stays the
// same.
constexpr char Cp(int code) { return static_cast<char>(code); }

// Box-drawing characters by a letter that looks like them, for the tables
// below: r ┌  7 ┐  L └  J ┘  - ─  | │  E ├  3 ┤  T ┬  B ┴  + ┼  . ■
char BoxChar(char c) {
  // A character without an entry passes through unchanged, which is how the spaces in the patterns
  // survive. The letters listed here cannot be shown as themselves.
  switch (c) {
    case 'r': return Cp(218);
    case '7': return Cp(191);
    case 'L': return Cp(192);
    case 'J': return Cp(217);
    case '-': return Cp(196);
    case '|': return Cp(179);
    case 'E': return Cp(195);
    case '3': return Cp(180);
    case 'T': return Cp(194);
    case 'B': return Cp(193);
    case '+': return Cp(197);
    case '.': return Cp(254);
    default: return c;
  }
}

// Gives one character for each pattern character, so a width checked on a pattern also holds for
// the text drawn from it.
std::string BoxText(std::string_view pattern) {
  std::string out;
  for (char c : pattern) out.push_back(BoxChar(c));
  return out;
}

// Lot boundaries: the vertical lines of each band and the rows they span.
struct VerticalLine {
  // Both end rows belong to the line.
  int column, top, bottom;
};
// The last line starts at row 14 because the lake fills rows 11 to 13 in that column.
constexpr VerticalLine kLotLines[] = {
    {20, 2, 5},   {32, 2, 5},   {47, 2, 5},   {59, 2, 5},                 // lots 1-5
    {14, 7, 10},  {25, 7, 10},  {40, 7, 10},  {52, 7, 10}, {68, 7, 10},   // lots 6-11
    {17, 12, 15}, {44, 12, 15}, {62, 12, 15}, {29, 14, 15},               // lots 12-16
};
// BuildFieldArt() repeats these two rows as plain numbers when it places the joins, so moving a
// band means changing both places.
constexpr int kBandRows[] = {6, 11};

// Decoration on the grass: T tree, C cactus, R and r rocks. Cells that the
// board needs (sites, lot numbers, lines, road, lake) are never covered.
struct Decoration {
  int column, row;
  char kind;
};
constexpr Decoration kDecorations[] = {
    {6, 4, 'T'},  {9, 2, 'T'},  {15, 4, 'C'}, {16, 2, 'T'}, {23, 2, 'T'}, {28, 2, 'R'},
    {29, 5, 'T'}, {36, 2, 'C'}, {42, 2, 'T'}, {45, 5, 'r'}, {52, 2, 'T'}, {57, 5, 'C'},
    {64, 4, 'T'}, {73, 3, 'T'}, {77, 5, 'r'}, {4, 7, 'C'},  {11, 10, 'T'}, {10, 7, 'R'},
    {16, 8, 'T'}, {22, 8, 'C'}, {28, 7, 'T'}, {35, 8, 'r'}, {38, 10, 'C'}, {48, 9, 'T'},
    {49, 7, 'T'}, {57, 7, 'C'}, {61, 10, 'R'}, {73, 10, 'T'}, {78, 8, 'C'}, {4, 13, 'T'},
    {9, 15, 'C'}, {14, 12, 'T'}, {23, 15, 'r'}, {25, 13, 'T'}, {30, 14, 'C'}, {40, 15, 'T'},
    {41, 12, 'R'}, {49, 14, 'T'}, {53, 12, 'C'}, {59, 14, 'T'}, {69, 12, 'T'}, {72, 14, 'R'},
    {76, 14, 'T'}, {33, 14, 'r'},
};

// The default draws the small rock 'r', and would draw an unknown kind the same way.
ArtCell DecorationCell(char kind) {
  switch (kind) {
    case 'T': return {Cp(234), kLightGreen, kGreen};
    case 'C': return {Cp(157), kBrown, kGreen};
    case 'R': return {Cp(178), kDarkGrey, kGreen};
    default: return {Cp(177), kDarkGrey, kGreen};
  }
}

// The field as it stands before anything is owned or drilled.
FieldArt BuildFieldArt(const GameState& state) {
  // Later cells replace earlier ones, so the order of the steps is part of the picture: joins go
  // over band lines, the road and lake over both, and numbers and sites on top. The state supplies
  // only positions here; owners and drilling are ignored.
  FieldArt art{};
  std::array<std::array<bool, kCols + 1>, kFieldRows + 1> reserved{};
  // Marks the cell as taken besides drawing it, which later keeps decorations off it.
  auto put = [&](int col, int row, ArtCell cell) {
    art[row][col] = cell;
    reserved[row][col] = true;
  };
  // Frame in light green with the shadow edge outside it.
  for (int row = 1; row <= kFieldRows; ++row) {
    put(1, row, {glyph::kLeftHalf, kLightGreen, kGreen});
    put(kCols, row, {glyph::kRightHalf, kDarkGrey, kGreen});
    const bool edge = row == 1 || row == kFieldRows;
    const char left = row == 1 ? 'r' : row == kFieldRows ? 'L' : '|';
    const char right = row == 1 ? '7' : row == kFieldRows ? 'J' : '|';
    put(2, row, {BoxChar(left), kLightGreen, kGreen});
    put(kCols - 1, row, {BoxChar(right), kLightGreen, kGreen});
    if (edge)
      for (int col = 3; col < kCols - 1; ++col) put(col, row, {glyph::kHorizontal, kLightGreen, kGreen});
  }
  const std::string title = "[ Drilling Field ]";
  put(30, 1, {glyph::kCapped, kLightGreen, kGreen});
  // The title's 18 characters fill columns 31 to 48, exactly between the two end marks at 30 and
  // 49.
  for (size_t i = 0; i < title.size(); ++i) put(31 + static_cast<int>(i), 1, {title[i], kYellow, kGreen});
  put(49, 1, {glyph::kCapped, kLightGreen, kGreen});
  // Band lines with their joins to the frame and to the lot boundaries.
  for (int row : kBandRows) {
    put(2, row, {BoxChar('E'), kLightGreen, kGreen});
    put(kCols - 1, row, {BoxChar('3'), kLightGreen, kGreen});
    for (int col = 3; col < kCols - 1; ++col) put(col, row, {glyph::kHorizontal, kBlack, kGreen});
  }
  for (const VerticalLine& line : kLotLines) {
    for (int row = line.top; row <= line.bottom; ++row) put(line.column, row, {BoxChar('|'), kBlack, kGreen});
    // Only ends that touch a band line get a join. A line over rows 7 to 10 gets one in row 6 and
    // one in row 11, while a line from row 2 leaves the frame above it whole. Lines of
    // neighbouring bands must not share a column, since the second join would replace the first.
    if (line.top - 1 == 6 || line.top - 1 == 11) put(line.column, line.top - 1, {BoxChar('T'), kBlack, kGreen});
    if (line.bottom + 1 == 6 || line.bottom + 1 == 11)
      put(line.column, line.bottom + 1, {BoxChar('B'), kBlack, kGreen});
  }
  // The road and the lake.
  for (int row = 2; row <= 15; ++row) {
    // Drawn after the band lines so that the road cuts through them in rows 6 and 11.
    put(66, row, {BoxChar('3'), kDarkGrey, kGreen});
    put(67, row, {BoxChar('E'), kDarkGrey, kGreen});
  }
  for (int row = 11; row <= 13; ++row)
    for (int col = 27; col <= 32; ++col) put(col, row, {Cp(219), kBlue, kGreen});
  // Lot numbers and well sites; a one-digit number keeps the next column free
  // for the owner's right-justified number.
  for (int lot = 1; lot <= kLotCount; ++lot) {
    const PropertyLot& l = state.Lot(lot);
    const std::string number = std::to_string(lot);
    // Reserved without being drawn: the cell stays grass while the lot is unowned. Once lot 7 has
    // an owner, ShowLotLabels() writes " 7" and the digit moves into this column.
    reserved[l.LabelRow][l.LabelColumn + 1] = true;
    for (size_t i = 0; i < number.size(); ++i)
      put(l.LabelColumn + static_cast<int>(i), l.LabelRow, {number[i], kYellow, kGreen});
  }
  for (int site = 1; site <= kSiteCount; ++site)
    put(state.Site(site).Column, state.Site(site).Row, {glyph::kUndrilled, kWhite, kGreen});
  // A decoration on a taken cell is silently left out, so moving a site or label needs no change
  // to the table.
  for (const Decoration& d : kDecorations)
    if (!reserved[d.row][d.column]) art[d.row][d.column] = DecorationCell(d.kind);
  return art;
}

// Banner block letters, three rows each, in the BoxChar letters.
constexpr std::string_view kGusherLetters[] = {
    " r-7T Tr-7T Tr-7T-7 T  ",
    " | T| |L-7E-3E3 ETJ |  ",
    " L-JL-JL-JB BL-JBL- .  ",
};
constexpr std::string_view kDryLetters[] = {
    " T-7T-7T T  T Tr-7T  T   T",
    " | |ETJLTJ  |||E3 |  |   |",
    " B-JBL- B   LBJL-JB-JB-J .",
};
// The widths must match the rules of 23 and 26 characters that StrikeBanner() and DryBanner() draw
// below the letters.
static_assert(kGusherLetters[0].size() == 23 && kGusherLetters[1].size() == 23 &&
              kGusherLetters[2].size() == 23);
static_assert(kDryLetters[0].size() == 26 && kDryLetters[1].size() == 26 &&
              kDryLetters[2].size() == 26);

}  // namespace

// Repaints whole rows from the bare background. This wipes price tags, owner colours and drilled
// symbols in those rows, so callers have to put back what should remain.
void FieldScreen::DrawFieldRows(int first_row, int last_row) {
  const FieldArt art = BuildFieldArt(state_);
  Door& door = widgets_.GetDoor();
  for (int row = first_row; row <= last_row; ++row) {
    widgets_.ScreenGoto(1, row);
    int col = 1;
    // One colour change per run of equal colours.
    while (col <= kCols) {
      const ArtCell& first = art[row][col];
      std::string run;
      // The column is tested before the cell is read, which keeps the index inside the row. The
      // first cell always matches itself, so each run advances. Columns 1 and 2 are both light
      // green on green and go out as one run.
      while (col <= kCols && art[row][col].fg == first.fg && art[row][col].bg == first.bg)
        run.push_back(art[row][col++].ch);
      widgets_.ScreenColor(first.fg, first.bg);
      door.DoorWrite(run);
    }
  }
}

// Takes three cells for the bracketed key, with the words right behind it: 'I' and "nformation"
// read as [I]nformation.
void FieldScreen::WriteKey(int column, int row, char key, std::string_view words) {
  widgets_.WriteAt(column, row, kLightRed, kRed, "[");
  widgets_.WriteAt(column + 1, row, kYellow, kRed, std::string(1, key));
  widgets_.WriteAt(column + 2, row, kLightRed, kRed, "]");
  widgets_.WriteAt(column + 3, row, kWhite, kRed, words);
}

// The left edge and the 45-character box fill columns 1 to 46, and the shadow edge takes 47, right
// beside the stats panel at 48.
void FieldScreen::DrawMessagesPanel() {
  const std::string inner(43, ' ');
  for (int row = 17; row <= 22; ++row) {
    std::string line;
    if (row == 17 || row == 22) {
      line = std::string(1, BoxChar(row == 17 ? 'r' : 'L')) + std::string(43, glyph::kHorizontal) +
             BoxChar(row == 17 ? '7' : 'J');
    } else {
      line = BoxChar('|') + inner + BoxChar('|');
    }
    widgets_.WriteAt(1, row, kLightRed, kRed, std::string(1, glyph::kLeftHalf) + line);
    widgets_.WriteAt(47, row, kDarkGrey, kRed, std::string(1, glyph::kRightHalf));
  }
  // The title overwrites part of the top border, so it has to follow the loop.
  widgets_.WriteAt(18, 17, kYellow, kRed, "[ Messages ]");
  WriteKey(30, 18, 'I', "nformation");
  WriteKey(30, 19, 'H', "igh Scores");
  WriteKey(30, 20, 'R', "edraw Screen");
  WriteKey(30, 21, 'Q', "uit");
}

// Draws the frame, captions and blank value boxes only. The boxes cover columns 58 to 67 for the
// caller and 69 to 78 for the computer, the same places ShowStatField() fills.
void FieldScreen::DrawStatsPanel() {
  for (int row = 17; row <= 22; ++row) {
    std::string line;
    if (row == 17 || row == 22) {
      line = std::string(1, BoxChar(row == 17 ? 'r' : 'L')) + std::string(29, glyph::kHorizontal) +
             BoxChar(row == 17 ? '7' : 'J');
    } else {
      line = BoxChar('|') + std::string(29, ' ') + BoxChar('|');
    }
    widgets_.WriteAt(48, row, kLightCyan, kCyan, std::string(1, glyph::kLeftHalf) + line);
    widgets_.WriteAt(80, row, kDarkGrey, kCyan, std::string(1, glyph::kRightHalf));
  }
  widgets_.WriteAt(56, 17, kWhite, kCyan, "[ Player Stats ]");
  widgets_.WriteAt(50, 19, kWhite, kCyan, "Gushers:");
  widgets_.WriteAt(52, 20, kWhite, kCyan, "Avail:");
  widgets_.WriteAt(52, 21, kWhite, kCyan, "Money:");
  for (int row = 19; row <= 21; ++row) {
    widgets_.WriteAt(58, row, kBlack, kLightGrey, std::string(10, ' '));
    widgets_.WriteAt(69, row, kBlack, kLightGrey, std::string(10, ' '));
  }
}

void FieldScreen::DrawStatusRow() {
  widgets_.WriteAt(2, 23, kWhite, kBlack, "Game #:");
  widgets_.WriteAt(21, 23, kDarkGrey, kBlack, "Vek Oil v1.0  (c) Vek Software");
  widgets_.WriteAt(65, 23, kWhite, kBlack, "Play Day:");
}

// Clears the screen and draws the fixed parts and the two names. Figures, lot owners and drilled
// wells are still absent afterwards; Redraw() shows the calls that add them.
void FieldScreen::DrawField() {
  widgets_.ScreenColor(kWhite, kBlack);
  widgets_.GetDoor().DoorClearScreen();
  DrawFieldRows(1, kFieldRows);
  DrawMessagesPanel();
  DrawStatsPanel();
  DrawStatusRow();
  widgets_.WriteAt(58, 18, kYellow, kCyan, state_.Player(kCaller).Name);
  widgets_.WriteAt(69, 18, kYellow, kCyan, state_.Player(kComputer).Name);
}

// Padding to the full box width erases the old value: 900 written over 12,500 leaves no digits
// behind. A side other than kCaller goes to the computer's column.
void FieldScreen::ShowStatField(int row, int side, std::string_view value) {
  widgets_.WriteAt(side == kCaller ? 58 : 69, row, kBlack, kLightGrey, PadRight(value, 10, ' '));
}

void FieldScreen::ShowStats() {
  for (int side : {kCaller, kComputer}) {
    ShowStatField(19, side, IntToText(state_.Player(side).NumGushers));
    ShowStatField(20, side, IntToText(AvailableWells(state_, side)));
  }
  widgets_.WriteAt(10, 23, kYellow, kBlack, IntToText(game_number_));
  // Padded to four characters so that a short day such as 1st covers as much as 10th.
  widgets_.WriteAt(76, 23, kYellow, kBlack,
                   PadRight(IntToText(play_day_) + OrdinalSuffix(play_day_), 4, ' '));
  ShowMoney();
  ShowLotLabels();
}

void FieldScreen::ShowMoney() {
  for (int side : {kCaller, kComputer}) ShowStatField(21, side, WithCommas(state_.Player(side).Money));
}

// Unowned lots are skipped and keep the yellow number of the background. A lot with sites left is
// black, on light grey for the caller and on green for the computer. Once DrilledCount reaches
// Size it turns dark grey on green for either owner.
void FieldScreen::ShowLotLabels() {
  for (int lot = 1; lot <= kLotCount; ++lot) {
    const PropertyLot& l = state_.Lot(lot);
    if (l.Owner == 0) continue;
    const bool wells_left = l.DrilledCount < l.Size;
    int fg = kDarkGrey;
    int bg = kGreen;
    if (wells_left && l.Owner == kCaller) {
      fg = kBlack;
      bg = kLightGrey;
    } else if (wells_left) {
      fg = kBlack;
    }
    widgets_.WriteAt(l.LabelColumn, l.LabelRow, fg, bg, PadLeft(IntToText(lot), 2, ' '));
  }
}

// Drilled is tested first, so Producing has no effect on the symbol of an undrilled site. A
// drilled site that does not produce shows as capped.
char FieldScreen::SiteSymbol(const WellSite& site) {
  if (!site.Drilled) return glyph::kUndrilled;
  return site.Producing ? glyph::kProducing : glyph::kCapped;
}

void FieldScreen::WriteSiteSymbol(int site, int foreground, int background) {
  const WellSite& s = state_.Site(site);
  widgets_.WriteAt(s.Column, s.Row, foreground, background, std::string(1, SiteSymbol(s)));
}

// The colour of a drilled site follows the owner of its lot. Since all sites are written on green,
// this also removes a cursor highlight left by PickWell().
void FieldScreen::ShowSiteSymbols() {
  for (int site = 1; site <= kSiteCount; ++site) {
    const WellSite& s = state_.Site(site);
    int fg = kWhite;
    if (s.Drilled) fg = state_.Lot(s.Lot).Owner == kCaller ? kBlack : kLightGrey;
    WriteSiteSymbol(site, fg, kGreen);
  }
}

// DrawField() must come first because it clears the screen. Texts in the message area are not
// restored.
void FieldScreen::Redraw() {
  DrawField();
  ShowStats();
  ShowSiteSymbols();
}

// Writes just the given text, so the tail of a longer message in that row stays until
// ClearMessages() runs.
void FieldScreen::Message(int row, std::string_view text, int foreground) {
  widgets_.WriteAt(kMessageColumn, row, foreground, kRed, text);
}

void FieldScreen::ClearMessages() {
  for (int row = kFirstMessageRow; row <= kLastMessageRow; ++row)
    Message(row, std::string(kMessageWidth, ' '));
}

void FieldScreen::ShowPriceTags() {
  for (int lot = 1; lot <= kLotCount; ++lot) {
    const PropertyLot& l = state_.Lot(lot);
    if (l.Owner == 0)
      widgets_.WriteAt(l.TagColumn, l.TagRow, kBlack, kLightGrey, " $" + WithCommas(l.Price) + " ");
  }
}

// Repaints the three rows that hold tags; a lot whose TagRow lay elsewhere would keep its tag on
// the screen. The repaint shows the sites in those rows as undrilled, so the symbols are written
// again.
void FieldScreen::HidePriceTags() {
  for (int row : {5, 9, 15}) DrawFieldRows(row, row);
  ShowSiteSymbols();
}

// Uses four rows from the first message row: three of letters, then the rule, for which the loop
// leaves row at the right place.
void FieldScreen::StrikeBanner() {
  int row = kFirstMessageRow;
  for (std::string_view letters : kGusherLetters)
    widgets_.WriteAt(kMessageColumn, row++, kWhite, kGreen, BoxText(letters));
  widgets_.WriteAt(kMessageColumn, row, kWhite, kGreen, std::string(23, glyph::kDoubleHorizontal));
}

void FieldScreen::DryBanner() {
  int row = kFirstMessageRow;
  for (std::string_view letters : kDryLetters)
    widgets_.WriteAt(kMessageColumn, row++, kYellow, kRed, BoxText(letters));
  widgets_.WriteAt(kMessageColumn, row, kYellow, kRed, std::string(26, glyph::kDoubleHorizontal));
}

// Restores the old site before highlighting the new one, so a site that links to itself still ends
// up highlighted. The caller's variable is updated through the reference.
void FieldScreen::MoveCursor(int& current, int to) {
  const bool drilled = state_.Site(current).Drilled;
  WriteSiteSymbol(current, drilled ? kBlack : kWhite, kGreen);
  current = to;
  WriteSiteSymbol(current, kBlack, kLightGrey);
}

namespace {

// The caller's arrow keys move the cursor as the digit keys do; other
// extended keys are no key here.
char PickerKey(RemoteKey key) {
  // Upper-casing lets q work like Q; digits and Enter are unchanged by it.
  if (!key.Extended()) return static_cast<char>(std::toupper(key.ch));
  switch (key.scan) {
    case scan::kUp: return '8';
    case scan::kDown: return '2';
    case scan::kLeft: return '4';
    case scan::kRight: return '6';
    // Zero matches no branch in PickWell(), which then simply waits for another key.
    default: return 0;
  }
}

}  // namespace

// Returns the chosen site, or 0 when the caller presses Q; sites count from 1, so 0 cannot be
// mistaken for one. start_site must be a real site, as it is highlighted at once. Whether the
// chosen site is already drilled is not checked here, and the highlight stays on it after the
// return.
int FieldScreen::PickWell(int start_site) {
  WriteKey(10, 18, '8', "=Up");
  WriteKey(3, 19, '4', "=Left");
  WriteKey(18, 19, '6', "=Right");
  WriteKey(10, 20, '2', "=Down");
  Message(21, "Press Enter to Choose Well");
  int current = start_site;
  WriteSiteSymbol(current, kBlack, kLightGrey);
  Door& door = widgets_.GetDoor();
  for (;;) {
    // Pending keys are dropped before each read, so a held arrow key does not queue up moves.
    door.DrainKeys();
    const char key = PickerKey(door.DoorGetAnyKey());
    // The sites form a linked order rather than a grid: up and left both step to Previous, down
    // and right both to Next.
    if (key == '8' || key == '4') {
      MoveCursor(current, state_.Site(current).Previous);
    } else if (key == '2' || key == '6') {
      MoveCursor(current, state_.Site(current).Next);
    } else if (key == '\r') {
      ClearMessages();
      return current;
    } else if (key == 'Q') {
      ClearMessages();
      return 0;
    }
  }
}

}  // namespace vek
