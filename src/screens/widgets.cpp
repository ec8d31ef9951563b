#include "screens/widgets.h"

#include <cctype>
#include <string>

#include "platform/files/files.h"
#include "platform/process/program_end.h"
#include "text/format.h"

namespace vek {
namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;
constexpr size_t kMaxLine = 255;

char Upper(uint8_t key) { return static_cast<char>(std::toupper(key)); }

std::string Glyphs(int count, uint8_t ch) { return std::string(count, static_cast<char>(ch)); }

}  // namespace

void Widgets::ScreenGoto(int column, int row) { door_.DoorGotoXY(column, row); }

void Widgets::ScreenColor(int foreground, int background) {
  door_.DoorSetColor(foreground, background);
}

void Widgets::WriteAt(int column, int row, int foreground, int background, std::string_view text) {
  ScreenGoto(column, row);
  ScreenColor(foreground, background);
  door_.DoorWrite(text);
}

std::string Widgets::ReadField(int limit) {
  door_.DrainKeys();
  std::string text;
  for (;;) {
    const uint8_t key = door_.DoorGetKey();
    if (key >= 32 && key <= 126) {
      // A character typed on a full field still counts and ends the input.
      const bool full = static_cast<int>(text.size()) >= limit;
      text.push_back(static_cast<char>(key));
      door_.DoorWrite(std::string(1, static_cast<char>(key)));
      if (full) return text;
    } else if (key == kBackspace) {
      if (!text.empty()) {
        text.pop_back();
        door_.DoorWrite("\b");
      }
    } else if (key == kEnter) {
      return text;
    }
  }
}

bool Widgets::AskYesNo(std::string_view question, int column, int row, int text_color,
                       int text_back, int key_color, int key_back) {
  ScreenColor(text_color, text_back);
  ScreenGoto(column, row);
  door_.DoorWrite(std::string(question) + " [");
  ScreenColor(key_color, key_back);
  door_.DoorWrite("Y");
  ScreenColor(text_color, key_back);
  door_.DoorWrite("]es / [");
  ScreenColor(key_color, key_back);
  door_.DoorWrite("N");
  ScreenColor(text_color, key_back);
  door_.DoorWrite("]o   ");
  door_.DrainKeys();
  char key;
  do {
    key = Upper(door_.DoorGetKey());
  } while (key != 'Y' && key != 'N');
  door_.DoorWrite(key == 'Y' ? "Yes" : "No");
  door_.WaitMs(250);
  return key == 'Y';
}

char Widgets::MorePrompt() {
  const int foreground = door_.DoorForeground();
  const int background = door_.DoorBackground();
  static constexpr std::pair<int, const char*> kParts[] = {
      {14, "["}, {15, "C"}, {14, "]ontinue, ["}, {15, "S"},
      {14, "]top, ["}, {15, "N"}, {14, "]onstop"}};
  for (const auto& [color, text] : kParts) {
    ScreenColor(color, 0);
    door_.DoorWrite(text);
  }
  ScreenColor(foreground, background);
  door_.DrainKeys();
  uint8_t key;
  do {
    key = static_cast<uint8_t>(Upper(door_.DoorGetKey()));
  } while (key != kEnter && key != 'C' && key != 'N' && key != 'S');
  door_.DoorWriteLn();
  return key == kEnter ? 'C' : static_cast<char>(key);
}

void Widgets::PauseMs(int milliseconds) {
  door_.DrainKeys();
  // Steps of 5 ms so that a key press ends the pause at once; the key stays
  // for the next read. A hang-up ends it too.
  for (int i = 0; i < milliseconds / 5; ++i) {
    door_.WaitMs(5);
    if (door_.DoorKeyWaiting() || door_.HungUp()) return;
  }
}

void Widgets::Alert() {
  if (!quiet_) door_.DoorBeep();
}

std::pair<char, int> Widgets::ReadKeyFrom(std::string_view allowed) {
  for (;;) {
    const char key = Upper(door_.DoorGetKey());
    const size_t pos = allowed.find(key);
    if (key != 0 && pos != std::string_view::npos) return {key, static_cast<int>(pos) + 1};
  }
}

void Widgets::ShowTextFile(const std::string& path, int lines_per_page) {
  if (!NamedFilePresent(path)) {
    MorePrompt();
    return;
  }
  SharedTextFile file;
  const uint8_t mode = CurrentOpenMode();
  SetOpenMode(open_mode::kRead | open_mode::kDenyNone);
  file.AssignShared(path);
  const int opened = file.Reset();
  SetOpenMode(mode);
  CheckIo(opened);
  // A page and its prompt that take more rows than the sysop's screen has
  // above the status rows get one of those rows while the file is shown, so
  // the page's first line stays in view at both ends.
  const bool lend = lines_per_page + 1 > door_.Status().LocalTextRows();
  if (lend) door_.Status().LendStatusRow(true);
  int counter = 1;
  while (!file.Eof()) {
    std::string line;
    file.ReadLine(line);  // a read error shows what was read
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    WriteFileLine(line);
    ++counter;
    if (counter > lines_per_page) {
      const char answer = MorePrompt();
      if (answer == 'S') break;
      if (answer == 'N') lines_per_page = 9999;
      door_.DoorClearScreen();
      counter = 1;
    }
  }
  file.Close();
  if (lend) door_.Status().LendStatusRow(false);
}

void Widgets::WriteFileLine(std::string_view line) {
  // A form feed clears the screen as the door's own clear does: an ANSI
  // caller's terminal may take the form feed alone for a line feed. The file
  // keeps its bytes for the BBS programs that show it too.
  size_t start = 0;
  for (size_t feed; (feed = line.find('\f', start)) != std::string_view::npos; start = feed + 1) {
    door_.DoorWrite(line.substr(start, feed - start));
    door_.DoorClearScreen();
  }
  door_.DoorWriteLn(line.substr(start));
}

void Widgets::DrawErrorBox(std::string_view message) {
  const std::string left = Glyphs(1, 222);
  const std::string right = Glyphs(1, 221);
  const std::string empty = left + std::string(54, ' ') + right;
  const std::string rows[] = {
      left + Glyphs(20, 223) + "   ERROR!!!  " + Glyphs(21, 223) + right,
      empty,
      left + PadCentre(message, 54, ' ') + right,
      empty,
      left + std::string(9, ' ') + "PLEASE INFORM THE SYSOP OF THIS ERROR" + std::string(8, ' ') +
          right,
      left + Glyphs(54, 220) + right,
  };
  ScreenColor(14, 4);
  int row = 9;
  for (const std::string& text : rows) {
    ScreenGoto(13, row++);
    door_.DoorWriteLn(text);
  }
}

void Widgets::FatalErrorBox(std::string_view message) {
  ScreenColor(15, 0);
  door_.DoorClearScreen();
  door_.DoorBeep();  // even when quiet: the caller must notice
  DrawErrorBox(message);
  door_.WaitMs(2000);
  ReturningToBbs();
  // The box is gone with the door's screen: the message is repeated on
  // standard error once the terminal is restored.
  EndProgramWithMessage(2, std::string(message));
}

void Widgets::ErrorBox(std::string_view message) {
  door_.DoorBeep();
  DrawErrorBox(message);
  door_.DoorWriteLn();
  door_.DoorWriteLn();
  ScreenColor(15, 0);
  door_.WaitMs(2000);
}

void Widgets::ReturningToBbs() {
  ScreenColor(11, 0);
  ScreenGoto(1, 16);
  door_.DoorWriteLn(PadCentre("Returning you to " + bbs_name_, 79, ' '));
  ScreenGoto(1, 17);
}

}  // namespace vek
