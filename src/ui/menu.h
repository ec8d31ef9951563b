// A pull-down menu bar built from one list of entries: an entry with a
// leading backslash opens a main entry on the bar, the entries after it are
// its sub entries (texts kept as given, trailing blanks included). Left and
// Right move along the bar, Up and Down through the open list (both wrap),
// a main entry's first letter opens it, Enter picks, Esc leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/console.h"

namespace vek::ui {

struct MenuStyle {
  int row = 1;
  uint8_t bar = Attr(color::kWhite, color::kCyan);
  uint8_t bar_selected = Attr(color::kYellow, color::kBlue);
  uint8_t box = Attr(color::kWhite, color::kCyan);
  uint8_t box_selected = Attr(color::kYellow, color::kBlue);
};

// A pick: main and sub entry, both from 1; main 0 when the menu was left.
struct MenuPick {
  int main = 0;
  int sub = 0;
  bool operator==(const MenuPick&) const = default;
};

struct MenuGroup {
  std::string title;  // without its backslash
  int col = 1;        // where it stands on the bar
  std::vector<std::string> entries;
};

class PullDownMenu {
 public:
  explicit PullDownMenu(const std::vector<std::string>& entry_list, MenuStyle style = {});

  const std::vector<MenuGroup>& Groups() const { return groups_; }

  // Draws the bar alone, nothing opened.
  void DrawBar(ScreenBuffer& screen) const;

  // Runs the menu opened on `start` (the last pick, say) until a pick or
  // Esc; the screen under the opened lists is put back before it returns.
  MenuPick Run(Console& console, MenuPick start = {1, 1});

 private:
  void Draw(ScreenBuffer& screen, int main, int sub) const;

  std::vector<MenuGroup> groups_;
  MenuStyle style_;
};

}  // namespace vek::ui
