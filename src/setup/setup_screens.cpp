/*
 * Draws setup's screens and runs its two forms from tables that tie each field to a settings
 * member. EditForm is shared by both: it fills a ui::Form from the settings, works on a copy while
 * the sysop types, and hands the copy back when the form ends in a save. When a field is left, its
 * values go into the copy, the check from field_check.h may change them or name a pick list, and
 * the result goes back into the form. Labels, help lines and field numbers are matched by
 * position, so the tables have to be changed together.
 */
#include "setup/setup_screens.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cstdint>
#include <limits>

#include "platform/screen/colors.h"
#include "text/format.h"
#include "ui/draw.h"
#include "ui/form.h"
#include "ui/prompts.h"

namespace vek {
namespace {

using ui::Attr;
using ui::Mask;

constexpr uint8_t kBackdrop = Attr(color::kWhite, color::kBlue);
constexpr uint8_t kTitleBox = Attr(color::kWhite, color::kCyan);
constexpr uint8_t kWindow = Attr(color::kWhite, color::kCyan);
constexpr uint8_t kWindowTitle = Attr(color::kYellow, color::kCyan);
constexpr uint8_t kPrompt = Attr(color::kYellow, color::kRed);
constexpr uint8_t kPlain = Attr(color::kLightGrey, color::kBlack);
constexpr uint8_t kShade = 176;  // the light shade block of code page 437
// Shared by the form's help line and the pick list's prompt, and just below the game form's
// window, which ends on row 23. OfferPickList restores the screen after covering it.
constexpr int kPromptRow = 24;
constexpr std::string_view kFormFooter = " Press [ESC] to quit or [F10] to save ";

// One field of a form: its label, width and mask, and the setting it shows
// (a text, or a 32- or 16-bit number).
template <class Settings>
struct FormLine {
  std::string_view label;
  int width;
  Mask mask;
  // Exactly one of these three pointers is set in a line. ValueOf and SetValue try them in this
  // order and take the last one without a test, so a line with none set would dereference a null
  // member pointer.
  std::string Settings::*text = nullptr;
  int32_t Settings::*number = nullptr;
  int16_t Settings::*short_number = nullptr;
  // Characters the field may hold, scrolling sideways (0: its width).
  int max_length = 0;
};

// A mailer directory may be longer than its field: the league utility
// takes up to 255 characters a line.
constexpr int kLongPath = 255;

// Where a form's window, labels and fields go.
struct FormLayout {
  // The corners are given as left, top, right, bottom, counted from 1. Title and footer are
  // written over the top and bottom edges.
  ui::Rect window;
  std::string_view title;
  int label_col;
  int field_col;
  int first_row;
};

using G = GameSettings;
// A line's position is its field number counted from 1, which GameFieldLeft relies on (1 BBS type,
// 6 ASCII bulletin, 12 log option, 15 InterBBS), so lines cannot be reordered here alone. The
// width of 49 is the one kPathFieldWidth in setup_files.cpp keeps default paths within.
const FormLine<G> kGameLines[] = {
    {"BBS Type         :", 10, Mask::kAny, &G::bbs_type},
    {"Drop File Path   :", 49, Mask::kAny, &G::drop_file_path},
    {"BBS Name         :", 49, Mask::kAny, &G::bbs_name},
    {"Sysop Name       :", 49, Mask::kAny, &G::sysop_name},
    {"Locked Baud Rate :", 6, Mask::kDigits, nullptr, &G::locked_baud},
    {"ASCII Bulletin   :", 49, Mask::kAny, &G::ascii_bulletin},
    {"ANSI Bulletin    :", 49, Mask::kAny, &G::ansi_bulletin},
    {"Comments File    :", 49, Mask::kAny, &G::comments_file},
    {"Max # Games/Day  :", 2, Mask::kDigits, nullptr, nullptr, &G::games_per_day},
    {"Total Extra Days :", 2, Mask::kDigits, nullptr, nullptr, &G::total_extra_days},
    {"Extra Start Day  :", 2, Mask::kDigits, nullptr, nullptr, &G::extra_start_day},
    {"Write Log File?  :", 1, Mask::kUpperLetter, &G::log_option},
    {"Donated By Line  :", 51, Mask::kAny, &G::donated_by},
    // The game names the computer player by its first nine characters.
    {"Computer Name    :", 9, Mask::kAny, &G::computer_name},
    {"Inter BBS Play?  :", 1, Mask::kUpperLetter, &G::inter_bbs},
};
// Fifteen lines from row 8 end on row 22, inside the frame's rows 7 and 23. The widest field, 51
// characters from column 27, ends at column 77, right against the border at 78.
const FormLayout kGameLayout{{3, 7, 78, 23}, "[ Enter Config File Values ]", 8, 27, 8};

// Each field's line on the help row while the cursor is in it.
constexpr std::string_view kGameHelp[] = {
    " The drop file your BBS writes: GAP (DOOR.SYS), D32, PCB, SF, RBBS, WC, TRIBBS, WWIV",
    " The directory your BBS writes the drop file to for this node",
    " Your BBS's name, as callers and the league see it (a league must match it exactly)",
    " Your name, as the door shows it to callers",
    " The baud rate your modem is locked at; 0 when it is not locked",
    " The plain-text score bulletin the door writes after every game",
    " The ANSI score bulletin the door writes after every game",
    " The file callers' comments to the sysop are written to",
    " How many games a caller may play each day",
    " Extra days a caller may make up for days missed in the month",
    " The day of the month from which a caller may make up missed days",
    " P play log, C comments log, A both, N none",
    " Required: the line shown under the title, e.g. \"Donated by The Oil Patch BBS\"",
    " The name of the computer player callers drill against (9 characters)",
    " Y when this BBS plays in an InterBBS league (then the league files are made)",
};
// This compares the counts; that the help lines stand in the same order as the fields has to be
// kept by hand.
static_assert(std::size(kGameHelp) == std::size(kGameLines));

using L = LeagueSettings;
// Field 6, the crash flag, is known to LeagueFieldLeft by its number. The two directory fields
// show 29 characters and scroll up to kLongPath.
const FormLine<L> kLeagueLines[] = {
    {"Your Fido Address      :", 12, Mask::kAny, &L::own_address},
    {"Your Hubs Fido Address :", 12, Mask::kAny, &L::hub_address},
    {"Path to Netmail Dir    :", 29, Mask::kAny, &L::netmail_dir, nullptr, nullptr, kLongPath},
    {"Path to Incoming Files :", 29, Mask::kAny, &L::incoming_dir, nullptr, nullptr, kLongPath},
    {"BBS Name               :", 30, Mask::kAny, &L::bbs_name},
    {"Crash Flag (C or H)    :", 1, Mask::kUpperLetter, &L::crash_flag},
};
const FormLayout kLeagueLayout{{3, 7, 78, 14}, "[ Enter IBBS Config File Values ]", 8, 32, 8};

constexpr std::string_view kLeagueHelp[] = {
    " This BBS's FidoNet address in the league, zone:net/node (e.g. 1:100/2)",
    " The FidoNet address of the league's hub (the host; the host gives its own)",
    " Your mailer's netmail directory (a Linux path with /)",
    " Your mailer's inbound directory, where received files land",
    " This BBS's name: the game form's, exactly as the league's BBS list has it",
    " C to send league mail crash (at once), H to hold it for the hub to collect",
};
static_assert(std::size(kLeagueHelp) == std::size(kLeagueLines));

// The values setup starts a new BBS with that name nothing: a key typed
// first into a field holding one replaces it, and F10 will not save one.
constexpr std::string_view kPlaceholders[] = {"Your BBS name", "Your Name", "0:0000/0000"};

bool IsPlaceholder(std::string_view value) {
  // The whole value has to match, letter case included: "Your Name" is refused, "your name" is
  // not.
  return std::find(std::begin(kPlaceholders), std::end(kPlaceholders), value) !=
         std::end(kPlaceholders);
}

// Why F10 may not save these values ("" when it may): the first field still
// holding a placeholder, named with the form's label.
template <class S, size_t N>
std::string PlaceholderRefusal(const FormLine<S> (&lines)[N], const ui::Form& form) {
  for (size_t i = 0; i < N; ++i) {
    const std::string& value = form.fields[i].value;
    // Number fields are passed over, since a placeholder can stand in a text field alone.
    if (!lines[i].text || !IsPlaceholder(value)) continue;
    std::string label(lines[i].label);
    // Cuts the padding and colon off the label: in "BBS Name         :" the last character that is
    // neither blank nor colon is at index 7, so the first 8 are kept and the message speaks of
    // "BBS Name".
    label = label.substr(0, label.find_last_not_of(" :") + 1);
    return " " + label + " still holds \"" + value + "\": enter your own ";
  }
  return "";
}

// A number field's text as a number within [low, high]: an optional minus
// sign (a value read from a file may have one) and digits; empty is 0.
int32_t FieldNumber(std::string_view text, int32_t low, int32_t high) {
  int64_t value = 0;
  // from_chars leaves the value at 0 when the text is empty or has no leading number, or when the
  // number overflows 64 bits. The wider type lets larger numbers be seen and clamped: for a 16-bit
  // setting "40000" gives 32767.
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < low) return low;
  if (value > high) return high;
  return static_cast<int32_t>(value);
}

template <class S>
std::string ValueOf(const FormLine<S>& line, const S& s) {
  if (line.text) return s.*line.text;
  if (line.number) return IntToText(s.*line.number);
  return IntToText(s.*line.short_number);
}

template <class S>
void SetValue(const FormLine<S>& line, S& s, const std::string& value) {
  if (line.text) {
    s.*line.text = value;
  } else if (line.number) {
    // A number typed too large is brought to the nearest limit here, whereas one read from the
    // file is an error.
    s.*line.number = FieldNumber(value, std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max());
  } else {
    s.*line.short_number = static_cast<int16_t>(FieldNumber(
        value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
  }
}

template <class S, size_t N>
void DrawForm(ScreenBuffer& screen, const FormLayout& layout, const FormLine<S> (&lines)[N]) {
  // The box has to be drawn first, as the title and footer lie on its border and would be covered
  // by it. Field values are not drawn here.
  ui::DrawBox(screen, layout.window, kWindow);
  ui::CentreAt(screen, layout.window.top, layout.window.left, layout.window.right, kWindowTitle,
               layout.title);
  ui::CentreAt(screen, layout.window.bottom, layout.window.left, layout.window.right,
               kWindowTitle, kFormFooter);
  for (size_t i = 0; i < N; ++i) {
    ui::WriteAt(screen, layout.label_col, layout.first_row + static_cast<int>(i), kWindow,
                lines[i].label);
  }
}

// Runs a form over `settings`; each field left is checked by `check`, which
// may change the settings and name a pick list for the field's value.
// The settings change only when the form is saved.
template <class S, size_t N, class Check, class Offer>
bool EditForm(ui::Console& console, const FormLayout& layout, const FormLine<S> (&lines)[N],
              const std::string_view (&help)[N], S& settings, Check check, Offer offer) {
  DrawForm(console.Screen(), layout, lines);
  ui::Form form;
  form.style.help_row = kPromptRow;
  for (size_t i = 0; i < N; ++i) {
    form.fields.push_back(ui::Field{layout.field_col, layout.first_row + static_cast<int>(i),
                                    lines[i].width, lines[i].mask, ValueOf(lines[i], settings)});
    ui::Field& field = form.fields.back();
    field.max_length = lines[i].max_length;
    // Decided once, from the value the field opens with; a real name loaded from the file is
    // therefore edited in place, not replaced by the first key.
    field.replace_preset = lines[i].text && IsPlaceholder(field.value);
  }
  form.help.assign(std::begin(help), std::end(help));
  form.save_refusal = [&](ui::Form& f) { return PlaceholderRefusal(lines, f); };
  // The checks and pick lists change this copy, so leaving the form with ESC undoes them along
  // with the typing.
  S edited = settings;
  auto take_values = [&](ui::Form& f) {
    for (size_t i = 0; i < N; ++i) SetValue(lines[i], edited, f.Value(static_cast<int>(i)));
  };
  form.on_field_exit = [&](int field, ui::Form& f) {
    take_values(f);
    PickListKind kind = check(field, edited);
    // The form counts fields from 1 and the table from 0. `check` may name a pick list for text
    // fields only, because `text` is null in the number lines.
    if (kind != PickListKind::kNone) offer(kind, edited.*lines[field - 1].text);
    // All fields are written back, not just the one left, because the check may change another:
    // leaving the ASCII bulletin can fill in the ANSI one. It also tidies numbers, so an emptied
    // number field shows 0.
    for (size_t i = 0; i < N; ++i) f.Value(static_cast<int>(i)) = ValueOf(lines[i], edited);
  };
  if (form.Run(console) != ui::FormEnd::kSave) return false;
  // Taken once more so that the saved values are those the form held at its end, whether or not
  // the last field went through on_field_exit. The check is not run again here.
  take_values(form);
  settings = edited;
  return true;
}

}  // namespace

std::vector<std::string> ClosingLines(const std::string& docs_dir) {
  // With no directory found the guides are named relative to "docs", so the lines below still read
  // as paths.
  const std::string docs = docs_dir.empty() ? "docs" : docs_dir;
  std::vector<std::string> lines = {
      "",
      "Thank you for trying Vek Oil!",
      "",
      "Now you need to create a batch file like the enclosed SAMPLE.BAT,",
      "and then you can start playing Vek Oil!!!",
      "",
      "The config file(s) just created are plain ASCII file(s) that can be",
      "editied with any text editor",
      "",
      "Next steps: " + docs + "/sysop-guide.md",
      "(\"Setting up\", \"Running the door on a BBS\"); for a league",
      docs + "/league-guide.md (\"A league's night\");",
      "or the manual pages: man VEKOIL, man VOIBBS, man vekoil-setup.",
      "",
  };
  return lines;
}

void ConsoleSetupScreens::ShowTitle() {
  ScreenBuffer& screen = console_.Screen();
  // The window is set back to all rows before painting. RunSetup calls this again before the
  // league form, and the fill is what wipes the game form away.
  screen.SetWindow(1, ScreenBuffer::kRows);
  // The cursor is turned on again at the end of ShowClosingText.
  screen.SetCursorVisible(false);
  ui::Fill(screen, ui::kFullScreen, kShade, kBackdrop);
  ui::DrawBox(screen, ui::Rect{1, 1, ScreenBuffer::kCols, 4}, kTitleBox);
  ui::CentreAt(screen, 2, 1, ScreenBuffer::kCols, kTitleBox, "Vek Oil v1.0");
  ui::CentreAt(screen, 3, 1, ScreenBuffer::kCols, kTitleBox, "Setup Program");
}

void ConsoleSetupScreens::OfferPickList(PickListKind kind, std::string& value) {
  const PickList& list = PickListFor(kind);
  ScreenBuffer& screen = console_.Screen();
  // Saved before the prompt is drawn, so that restoring it brings back the help row as well as the
  // part of the form under the list.
  const ui::SavedRegion saved(screen);
  ui::CentreAt(screen, kPromptRow, 1, ScreenBuffer::kCols, kPrompt, list.prompt);
  std::vector<std::string> entries(list.entries.begin(), list.entries.end());
  std::optional<int> picked =
      ui::PickList(console_, list.col, list.row, list.title, entries, list.width);
  saved.Restore(screen);
  // The index picked among the entries selects the value, so a PickList's entries and values must
  // run in parallel. When nothing is picked the field keeps what was typed, even though the list
  // does not hold it.
  if (picked) value = std::string(list.values[static_cast<size_t>(*picked)]);
}

bool ConsoleSetupScreens::EditGameForm(GameSettings& settings) {
  // GameFieldLeft may alter the settings it is given, but what EditForm passes it is the working
  // copy, not the caller's struct.
  return EditForm(console_, kGameLayout, kGameLines, kGameHelp, settings, GameFieldLeft,
                  [this](PickListKind kind, std::string& value) { OfferPickList(kind, value); });
}

bool ConsoleSetupScreens::EditLeagueForm(LeagueSettings& settings) {
  // LeagueFieldLeft takes its settings as const, so a league value changes on leaving a field just
  // through the pick list.
  return EditForm(console_, kLeagueLayout, kLeagueLines, kLeagueHelp, settings, LeagueFieldLeft,
                  [this](PickListKind kind, std::string& value) { OfferPickList(kind, value); });
}

bool ConsoleSetupScreens::AskCreateLeagueFiles() {
  return ui::AskYesNo(console_, 10, 22, "  Create InterBBS Config Files Now ?  ", false);
}

void ConsoleSetupScreens::ShowClosingText(const std::vector<std::string>& notes) {
  ScreenBuffer& screen = console_.Screen();
  screen.SetWindow(1, ScreenBuffer::kRows);
  screen.SetAttr(kPlain);
  screen.ClearWindow();
  // ClosingLines gives 14 lines, the last one empty, so the notes start on row 15 with a blank row
  // above. The three lines RunSetup adds for a missing help file bring the cursor to row 18.
  int row = 1;
  for (const std::string& line : ClosingLines(docs_dir_)) ui::WriteAt(screen, 1, row++, kPlain, line);
  for (const std::string& line : notes) ui::WriteAt(screen, 1, row++, kPlain, line);
  screen.GotoXY(1, row);
  screen.SetCursorVisible(true);
}

}  // namespace vek
