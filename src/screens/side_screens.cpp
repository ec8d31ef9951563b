/*
 * Draws the screens a caller passes through around the game and takes the keys and text they ask
 * for. Positions are fixed for an 80-column screen, and frames are sent as single code page 437
 * bytes, so string lengths equal screen columns. The feedback editor draws its frame, collects
 * lines, asks, and only then opens the comments file shared with the other nodes. Saving changes
 * the program's open mode for a while and puts it back to read-write. Refusing to go on without
 * ANSI ends the program with exit code 2.
 */
#include "screens/side_screens.h"

#include <cctype>
#include <string>
#include <vector>

#include "platform/screen/colors.h"
#include "platform/files/files.h"
#include "platform/process/program_end.h"
#include "text/format.h"

namespace vek {
namespace {

using namespace color;

std::string Centred79(std::string_view text) { return PadCentre(text, 79, ' '); }

// Repeats one raw code page byte; codes above 127 are the frame characters, as in Ch(26, 205) for
// 26 double lines.
std::string Ch(int count, int code) { return std::string(static_cast<size_t>(count), static_cast<char>(code)); }

// The code page 437 bytes of a text drawn with the line and block characters
// of the main menu.
std::string Cp437(std::u32string_view text) {
  struct Glyph {
    char32_t unicode;
    unsigned char code;
  };
  static constexpr Glyph kGlyphs[] = {
      {U'┌', 0xDA}, {U'─', 0xC4}, {U'┐', 0xBF}, {U'│', 0xB3}, {U'└', 0xC0}, {U'┘', 0xD9},
      {U'╓', 0xD6}, {U'╥', 0xD2}, {U'║', 0xBA}, {U'╟', 0xC7}, {U'┤', 0xB4}, {U'╨', 0xD0},
      {U'┴', 0xC1}, {U'╙', 0xD3}, {U'▀', 0xDF}, {U'═', 0xCD}, {U'┬', 0xC2},
  };
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // A character outside ASCII and the table becomes one '?', so the row keeps its width and the
    // right border still meets it. A new glyph in the menu art needs an entry in kGlyphs.
    char code = '?';
    for (const Glyph& glyph : kGlyphs) {
      if (glyph.unicode == c) code = static_cast<char>(glyph.code);
    }
    out.push_back(code);
  }
  return out;
}

void WriteCentred(Widgets& w, int row, int color, std::string_view text) {
  w.WriteAt(1, row, color, kBlack, Centred79(text));
}

// The caller's feedback lines: at most 15, each cut to 65 characters; the
// first empty line ends them.
std::vector<std::string> ReadFeedbackLines(Widgets& w) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 15; ++n) {
    w.ScreenColor(kWhite, kBlack);
    w.ScreenGoto(10, n + 4);
    // ReadField also returns the character typed on a full field, so a 66th key ends the line and
    // comes back with it; substr drops that character.
    std::string line = w.ReadField(65).substr(0, 65);
    if (line.empty()) break;
    lines.push_back(std::move(line));
  }
  return lines;
}

void DrawFeedbackFrame(Widgets& w) {
  Door& door = w.GetDoor();
  door.DoorClearScreen();
  w.ScreenColor(kYellow, kBlack);
  w.ScreenGoto(1, 4);
  // The border runs from column 6 to 78 with a gap at columns 34 to 49. The 14-character title
  // written at column 35 fills the gap but for one blank at either end.
  door.DoorWriteLn(Ch(5, ' ') + Ch(1, 213) + Ch(26, 205) + Ch(1, 181) + Ch(16, ' ') + Ch(1, 198) +
                   Ch(27, 205) + Ch(1, 184));
  for (int row = 5; row <= 19; ++row) {
    door.DoorWriteLn(Ch(5, ' ') + Ch(1, 179) + Ch(71, ' ') + Ch(1, 179));
  }
  // The gap here is columns 30 to 57, around the 26-character hint written at column 31.
  door.DoorWriteLn(Ch(5, ' ') + Ch(1, 212) + Ch(22, 205) + Ch(1, 181) + Ch(28, ' ') + Ch(1, 198) +
                   Ch(19, 205) + Ch(1, 190));
  w.WriteAt(35, 4, kWhite, kBlack, "Sysop Feedback");
  w.WriteAt(31, 20, kWhite, kBlack, "Enter a Blank line to Exit");
}

// Appends the feedback block, opening the comments file with deny-write
// sharing. Another node may hold the file for the moment of its own save,
// so each failed open waits a millisecond before the next attempt.
void SaveFeedback(Widgets& w, const std::string& comments_file, std::string_view game_name,
                  std::string_view version, std::string_view today_text,
                  const std::vector<std::string>& lines) {
  Door& door = w.GetDoor();
  Clock& clock = door.GetClock();
  // The open mode is program-wide state that the opens below use. Both ways out of this function
  // set it back to read-write, or later opens would deny writing to the other nodes.
  SetOpenMode(open_mode::kReadWrite | open_mode::kDenyWrite);
  SharedTextFile file;
  file.AssignShared(comments_file);
  int attempts = 0;
  for (;;) {
    // Presence is tested again on each attempt: once another node has created the file during the
    // wait, this one must append to it, not start it anew.
    int result = NamedFilePresent(comments_file) ? file.Append() : file.Rewrite();
    if (result == 0) break;
    // Failures 1 to 10000 each sleep and try again; the 10001st gives up, after at least 10
    // seconds of sleeping.
    if (++attempts > kCommentsOpenAttempts) {
      SetOpenMode(open_mode::kReadWrite);
      // Ends the program, so the loop never goes on from here with an unopened file.
      w.FatalErrorBox("Comments NOT saved....File Error!");
    }
    clock.SleepMs(1);
  }

  // The whole block is written under one deny-write open, which keeps blocks from two nodes from
  // mixing. The result of each line goes through CheckIo.
  auto put = [&](std::string_view text) { CheckIo(file.WriteLn(text)); };
  put("");
  put("Feedback about door game " + std::string(game_name) + " v" + std::string(version) + " :");
  put("From " + ProperCase(door.Session().UserName) + " on " + std::string(today_text) + " at " +
      TimeText(clock) + " :");
  put("");
  for (const std::string& line : lines) put(line);
  put(std::string(65, '='));
  CheckIo(file.Close());
  SetOpenMode(open_mode::kReadWrite);
}

}  // namespace

void ShowTitleBox(Widgets& w, std::string_view donated_by, std::string_view game_name,
                  std::string_view version, int frame_color) {
  w.WriteAt(13, 8, frame_color, kBlack, Ch(1, 222) + Ch(54, 223) + Ch(1, 221));
  // Just the edges are drawn on these rows, so columns 14 to 67 keep what the screen held, except
  // on row 9, where the game name is written below. Row 14 is the dividing line.
  for (int row : {9, 10, 11, 12, 13, 15}) {
    w.WriteAt(13, row, frame_color, kBlack, Ch(1, 222));
    w.WriteAt(68, row, frame_color, kBlack, Ch(1, 221));
  }
  w.WriteAt(13, 14, frame_color, kBlack, Ch(1, 222) + Ch(54, 196) + Ch(1, 221));
  w.WriteAt(13, 16, frame_color, kBlack, Ch(1, 222) + Ch(54, 220) + Ch(1, 221));
  w.WriteAt(13, 18, 9, kBlack, PadCentre(StripChar('B', ' ', donated_by), 56, ' '));
  w.WriteAt(14, 20, frame_color, kBlack, Ch(54, 223));  // the box's shadow
  w.WriteAt(14, 9, 10, kBlack,
            PadCentre(std::string(game_name) + " v" + std::string(version), 54, ' '));
  w.WriteAt(28, 23, kWhite, kBlack, "*");
  w.WriteAt(29, 23, 11, kBlack, " Press a key to continue ");
  w.WriteAt(54, 23, kWhite, kBlack, "*");
  w.GetDoor().DoorGetKey();
}

char MainMenu(Widgets& w, std::string_view game_name, int b) {
  w.ScreenColor(kWhite, kBlack);
  // Top and left edges white, right and bottom edges black, as if lit from
  // the top left.
  auto row = [&](int r, std::string_view left) {
    // `left` must be 46 characters: it fills columns 17 to 62 and the right border follows at 63.
    // A shorter text would leave old screen contents before the border.
    w.WriteAt(17, r, kWhite, b, left);
    w.WriteAt(63, r, kBlack, b, Cp437(U"│"));
  };
  w.WriteAt(17, 8, kWhite, b, Cp437(U"┌") + std::string(45, '\xC4'));
  w.WriteAt(63, 8, kBlack, b, Cp437(U"┐"));
  // MAIN MENU in line-drawing block letters.
  row(9, Cp437(U"│ ╓─╥─┐ ╓──┐ ─╥─ ╓──┐    ╓─╥─┐ ╥──┐ ╓──┐ ╥  ┬ "));
  row(10, Cp437(U"│ ║ ║ │ ╟──┤  ║  ║  │    ║ ║ │ ╟─   ║  │ ║  │ "));
  row(11, Cp437(U"│ ╨ ╨ ┴ ╨  ┴ ─╨─ ╨  ┴    ╨ ╨ ┴ ╨──┘ ╨  ┴ ╙──┘ "));
  row(12, Cp437(U"│ ") + std::string(43, '\xDF') + " ");
  // The key is drawn apart to get its own colour, so "[", "P" and "] lay" read as one word. `rest`
  // must be 34 characters to fill columns 29 to 62: "] lay " is 6 and the padded game name 28.
  auto choice = [&](int r, char key, const std::string& rest) {
    w.WriteAt(17, r, kWhite, b, Cp437(U"│         ["));
    w.WriteAt(28, r, kYellow, b, std::string(1, key));
    w.WriteAt(29, r, kWhite, b, rest);
    w.WriteAt(63, r, kBlack, b, Cp437(U"│"));
  };
  choice(13, 'P', "] lay " + PadRight(game_name, 28, ' '));
  choice(14, 'H', PadRight("] igh Scores", 34, ' '));
  choice(15, 'I', PadRight("] nstructions", 34, ' '));
  choice(16, 'Q', "] uit " + PadRight(game_name, 28, ' '));
  row(17, Cp437(U"│") + std::string(45, ' '));
  row(18, Cp437(U"│ ══════  Please Choose P, H, I, or Q  ══════ "));
  w.WriteAt(17, 19, kWhite, b, Cp437(U"└"));
  // Starts one column right of the corner, so that the corner stays white with the left edge.
  w.WriteAt(18, 19, kBlack, b, std::string(45, '\xC4') + Cp437(U"┘"));

  // Keys typed ahead never choose; after that only P, H, I and Q count.
  Door& door = w.GetDoor();
  door.DrainKeys();
  for (;;) {
    char key = static_cast<char>(std::toupper(door.DoorGetKey()));
    if (key == 'P' || key == 'H' || key == 'I' || key == 'Q') return key;
  }
}

void ShowInstructions(Widgets& w, const std::string& help_file) {
  Door& door = w.GetDoor();
  w.ScreenColor(kWhite, kBlack);
  door.DoorClearScreen();
  // ShowTextFile does not clear the screen before its first page, hence the clear above. When the
  // file is missing it shows just its More prompt, and the key prompt below still follows.
  w.ShowTextFile(help_file, 21);
  door.DoorWriteLn();
  door.DoorWrite(Centred79(" Press a key to continue..."));
  door.DoorGetKey();
}

bool WarnNoAnsi(Widgets& w, std::string_view game_name) {
  Door& door = w.GetDoor();
  w.ScreenColor(kWhite, kBlack);
  door.DoorClearScreen();
  door.DoorBeep();
  WriteCentred(w, 3, kWhite,
               "Your communications program does not appear to support ANSI controls.");
  WriteCentred(w, 4, kWhite, std::string(game_name) + " needs ANSI control in order to work.");
  WriteCentred(w, 5, kWhite,
               "If you continue at this point, you may get garbage on the screen.");
  if (w.AskYesNo(PadLeft("Would You Like To Continue?", 45, ' '), 2, 7, 12, kBlack, kWhite,
                 kBlack)) {
    return true;
  }
  WriteCentred(w, 9, kYellow, "Returning you to " + w.BbsName());
  w.ScreenGoto(1, 13);
  door.WaitMs(1500);
  // Does not return, so the caller of WarnNoAnsi sees true or nothing at all.
  EndProgram(2);
}

void SysopFeedback(Widgets& w, const std::string& comments_file, std::string_view game_name,
                   std::string_view version, std::string_view today_text) {
  DrawFeedbackFrame(w);
  std::vector<std::string> lines = ReadFeedbackLines(w);
  if (w.AskYesNo(PadLeft("Save Comments?", 45, ' '), 2, 22, 11, kBlack, kWhite, kBlack)) {
    WriteCentred(w, 23, kWhite, "Saving Comments.....");
    SaveFeedback(w, comments_file, game_name, version, today_text, lines);
  } else {
    WriteCentred(w, 23, kYellow, "Comments NOT Saved.....");
  }
  w.GetDoor().WaitMs(750);
}

void ThanksScreen(Widgets& w, bool bulletins_written,
                  const std::function<void()>& update_bulletins) {
  Door& door = w.GetDoor();
  w.ScreenColor(kWhite, kBlack);
  door.DoorClearScreen();
  WriteCentred(w, 3, kWhite, "Thanks for Playing Vek Oil, " + ProperCase(door.Session().FirstName));
  WriteCentred(w, 5, 2, "Please wait... Writing High Score Bulletins");
  // Runs after the wait message is on screen and before the minutes left are read, so they include
  // the time it took. An empty function is skipped, as calling one would throw.
  if (!bulletins_written && update_bulletins) update_bulletins();
  WriteCentred(w, 7, 2, "You have " + IntToText(door.Status().MinutesLeft()) + " Minutes Left");
  WriteCentred(w, 10, 11, "Returning you to " + w.BbsName());
  // Leaves the cursor below the last message, so that later output does not overwrite it.
  w.ScreenGoto(1, 13);
}

// RIPscrip commands are recognised by "!|" at the start of a line, so the cursor should be in the
// first column when this is sent.
void RipStartReset(Door& door) { door.DoorWriteLn("!|1K|w0000000000|w0000270O12|#|#|#"); }

void RipEndReset(Door& door) { door.DoorWriteLn("!|1K|w0000000000|w0000271610|#|#|#"); }

}  // namespace vek
