/*
 * Splits a flat entry list into titled groups, each with its column on the bar, and runs a key
 * loop over them. Every round of the loop puts back the screen saved at the start, draws the bar
 * with one open list, then waits for a key that moves the selection or ends the loop. Main and sub
 * entries count from 1, so vector accesses subtract 1.
 */
#include "ui/menu.h"

#include <algorithm>
#include <cctype>

#include "platform/line/keyboard.h"
#include "ui/draw.h"

namespace vek::ui {
namespace {

constexpr int kFirstColumn = 2;

// Brings a 1-based value back into 1..count; count must not be 0. The inner remainder can be
// negative, hence the added count: Wrap(0, 4) gives (-1 + 4) % 4 + 1 = 4, and Wrap(5, 4) gives 1.
int Wrap(int value, int count) { return ((value - 1) % count + count) % count + 1; }

}  // namespace

PullDownMenu::PullDownMenu(const std::vector<std::string>& entry_list, MenuStyle style)
    : style_(style) {
  int col = kFirstColumn;
  for (const std::string& entry : entry_list) {
    if (!entry.empty() && entry.front() == '\\') {
      MenuGroup group;
      group.title = entry.substr(1);
      group.col = col;
      // Trailing blanks of a title count, so they form the gap: "League  " (8) at column 2 puts
      // the next title at 10.
      col += static_cast<int>(group.title.size());
      groups_.push_back(group);
    } else if (!groups_.empty()) {
      // Entries ahead of the first main entry have no group and are dropped.
      groups_.back().entries.push_back(entry);
    }
  }
}

void PullDownMenu::DrawBar(ScreenBuffer& screen) const {
  Fill(screen, Rect{1, style_.row, ScreenBuffer::kCols, style_.row}, ' ', style_.bar);
  for (const MenuGroup& group : groups_)
    WriteAt(screen, group.col, style_.row, style_.bar, group.title);
}

void PullDownMenu::Draw(ScreenBuffer& screen, int main, int sub) const {
  DrawBar(screen);
  const MenuGroup& group = groups_[static_cast<size_t>(main - 1)];
  WriteAt(screen, group.col, style_.row, style_.bar_selected, group.title);
  if (group.entries.empty()) return;
  size_t widest = 0;
  for (const std::string& e : group.entries) widest = std::max(widest, e.size());
  const int inner = static_cast<int>(widest) + 2;
  int left = std::max(1, group.col - 1);
  // A list that would pass the right edge moves left until its border stands on the last column.
  if (left + inner + 1 > ScreenBuffer::kCols) left = std::max(1, ScreenBuffer::kCols - inner - 1);
  const int top = style_.row + 1;
  DrawBox(screen,
          Rect{left, top, left + inner + 1, top + static_cast<int>(group.entries.size()) + 1},
          style_.box, {}, Border::kSingle);
  for (size_t i = 0; i < group.entries.size(); ++i) {
    std::string shown = " " + group.entries[i];
    shown.resize(static_cast<size_t>(inner), ' ');
    const bool chosen = static_cast<int>(i) + 1 == sub;
    WriteAt(screen, left + 1, top + 1 + static_cast<int>(i),
            chosen ? style_.box_selected : style_.box, shown);
  }
  screen.SetWindow(1, ScreenBuffer::kRows);
  screen.GotoXY(left + 2, top + sub);
}

MenuPick PullDownMenu::Run(Console& console, MenuPick start) {
  if (groups_.empty()) return {};
  ScreenBuffer& screen = console.Screen();
  const SavedRegion saved(screen);
  const int mains = static_cast<int>(groups_.size());
  int main = Wrap(std::max(start.main, 1), mains);
  auto subs = [&] {
    // At least 1 even for an empty list, so Wrap never divides by 0 and clamp gets a valid range.
    return std::max<int>(1,
                         static_cast<int>(groups_[static_cast<size_t>(main - 1)].entries.size()));
  };
  int sub = std::clamp(start.sub, 1, subs());
  screen.SetCursorVisible(false);
  MenuPick pick;
  for (;;) {
    saved.Restore(screen);
    screen.SetCursorVisible(false);
    Draw(screen, main, sub);
    const std::optional<Key> key = console.ReadKey();
    if (!key) continue;
    if (key->Is(kEsc)) break;
    if (key->Is(kEnter)) {
      // Enter on a main entry without sub entries does nothing.
      if (!groups_[static_cast<size_t>(main - 1)].entries.empty()) {
        pick = {main, sub};
        break;
      }
    } else if (key->IsScan(scan::kLeft)) {
      main = Wrap(main - 1, mains);
      sub = 1;
    } else if (key->IsScan(scan::kRight)) {
      main = Wrap(main + 1, mains);
      sub = 1;
    } else if (key->IsScan(scan::kUp)) {
      sub = Wrap(sub - 1, subs());
    } else if (key->IsScan(scan::kDown)) {
      sub = Wrap(sub + 1, subs());
    } else if (key->IsScan(scan::kHome)) {
      sub = 1;
    } else if (key->IsScan(scan::kEnd)) {
      sub = subs();
    } else if (!key->Extended()) {
      const int letter = std::toupper(key->ch);
      for (int i = 0; i < mains; ++i) {
        const std::string& title = groups_[static_cast<size_t>(i)].title;
        if (!title.empty() && std::toupper(static_cast<unsigned char>(title.front())) == letter) {
          // The letter of the group already open keeps its sub entry.
          if (main != i + 1) sub = 1;
          main = i + 1;
          break;
        }
      }
    }
  }
  saved.Restore(screen);
  return pick;
}

}  // namespace vek::ui
