// Screen widgets every door screen is built from: positioned coloured text,
// a one-line field, yes/no and more prompts, pauses, the paged file viewer
// and the red error boxes. They only use the dual terminal, so both ends
// see the same.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "door/terminal.h"

namespace vek {

class Widgets {
 public:
  // `bbs_name` is shown in the "Returning you to" line; `quiet` silences Alert.
  Widgets(Door& door, std::string bbs_name, bool quiet = false)
      : door_(door), bbs_name_(std::move(bbs_name)), quiet_(quiet) {}

  Door& GetDoor() { return door_; }
  const std::string& BbsName() const { return bbs_name_; }
  void SetQuiet(bool quiet) { quiet_ = quiet; }

  void ScreenGoto(int column, int row);
  void ScreenColor(int foreground, int background);
  void WriteAt(int column, int row, int foreground, int background, std::string_view text);
  std::string ReadField(int limit);
  bool AskYesNo(std::string_view question, int column, int row, int text_color,
                int text_back, int key_color, int key_back);
  char MorePrompt();
  void PauseMs(int milliseconds);
  void Alert();
  // The key (upper case) and its 1-based position in `allowed`.
  std::pair<char, int> ReadKeyFrom(std::string_view allowed);
  void ShowTextFile(const std::string& path, int lines_per_page);
  [[noreturn]] void FatalErrorBox(std::string_view message);
  void ErrorBox(std::string_view message);
  void ReturningToBbs();

 private:
  void DrawErrorBox(std::string_view message);
  // One line of a file shown to the caller, its form feeds as clears.
  void WriteFileLine(std::string_view line);

  Door& door_;
  std::string bbs_name_;
  bool quiet_;
};

}  // namespace vek
