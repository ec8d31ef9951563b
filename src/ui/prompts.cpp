/*
 * Modal dialogues that save the screen, draw a box, loop on keys and restore the screen before
 * returning their answer; the message box only draws. The number prompt leaves its key handling to
 * a one-field form, while the question and the list read keys themselves and redraw their changing
 * part on every round.
 */
#include "ui/prompts.h"

#include <algorithm>
#include <cstdint>

#include "platform/line/keyboard.h"
#include "ui/draw.h"

namespace vek::ui {
namespace {

// `inner` counts the columns between the borders: column 22 with 27 inside puts the right border
// at 50.
Rect LineBox(int col, int row, size_t inner) {
  return Rect{col, row, col + static_cast<int>(inner) + 1, row + 2};
}

}  // namespace

std::optional<int32_t> AskNumber(Console& console, int col, int row, std::string_view prompt,
                                 int digits, int32_t preset, const PromptStyle& style) {
  ScreenBuffer& screen = console.Screen();
  const SavedRegion saved(screen);
  // Room for the prompt, the digits and one blank: a 22-character prompt and 4 digits make 27.
  const Rect box = LineBox(col, row, prompt.size() + static_cast<size_t>(digits) + 1);
  DrawBox(screen, box, style.box);
  WriteAt(screen, col + 1, row + 1, style.box, prompt);
  Form form;
  form.style = style.field;
  form.enter_saves = true;
  form.fields.push_back(Field{col + 1 + static_cast<int>(prompt.size()), row + 1, digits,
                              Mask::kDigits, std::to_string(preset), true});
  const FormEnd end = form.Run(console);
  saved.Restore(screen);
  if (end == FormEnd::kQuit) return std::nullopt;
  int64_t value = 0;
  // Capping after each digit keeps the 64-bit product from overflowing however long the field is;
  // 9999999999 ends as INT32_MAX. The subtraction relies on the field's digit mask.
  for (char c : form.Value(0)) value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
  return static_cast<int32_t>(value);
}

bool AskYesNo(Console& console, int col, int row, std::string_view question, bool preset,
              const PromptStyle& style) {
  ScreenBuffer& screen = console.Screen();
  const SavedRegion saved(screen);
  DrawBox(screen, LineBox(col, row, question.size() + 2), style.box);
  WriteAt(screen, col + 1, row + 1, style.box, question);
  const int answer_col = col + 1 + static_cast<int>(question.size());
  bool yes = preset;
  for (;;) {
    WriteAt(screen, answer_col, row + 1, style.field.active, yes ? "Y" : "N");
    screen.SetWindow(1, ScreenBuffer::kRows);
    screen.GotoXY(answer_col, row + 1);
    const std::optional<Key> key = console.ReadKey();
    if (!key) continue;
    if (key->Is(kEsc)) {
      // Esc means No even when Y is showing.
      yes = false;
      break;
    }
    if (key->Is(kEnter) || key->IsScan(scan::kF10)) break;
    // Y and N only change the letter shown; the answer still has to be accepted.
    if (key->Is('Y') || key->Is('y'))
      yes = true;
    else if (key->Is('N') || key->Is('n'))
      yes = false;
    else
      console.Beep();
  }
  saved.Restore(screen);
  return yes;
}

std::optional<int> PickList(Console& console, int col, int row, std::string_view title,
                            const std::vector<std::string>& entries, int width,
                            const PromptStyle& style) {
  ScreenBuffer& screen = console.Screen();
  const SavedRegion saved(screen);
  // The wider of `width` and the title, plus a blank on each side: width 20 with a 13-character
  // title gives 22. Longer entries are cut to inner - 2, which keeps the right-hand blank.
  const int inner = std::max(width, static_cast<int>(title.size())) + 2;
  const Rect box{col, row, col + inner + 1, row + static_cast<int>(entries.size()) + 1};
  DrawBox(screen, box, style.box, title);
  const int count = static_cast<int>(entries.size());
  int bar = 0;
  std::optional<int> picked;
  for (;;) {
    for (int i = 0; i < count; ++i) {
      std::string shown =
          " " + entries[static_cast<size_t>(i)].substr(0, static_cast<size_t>(inner - 2));
      shown.resize(static_cast<size_t>(inner), ' ');
      WriteAt(screen, col + 1, row + 1 + i, i == bar ? style.selected : style.box, shown);
    }
    screen.SetWindow(1, ScreenBuffer::kRows);
    screen.GotoXY(col + 2, row + 1 + bar);
    const std::optional<Key> key = console.ReadKey();
    if (!key) continue;
    if (key->Is(kEsc)) break;
    if (key->Is(kEnter) && count > 0) {
      picked = bar;
      break;
    }
    // An empty list can only be left with Esc; going on here keeps the remainders below from
    // dividing by 0.
    if (count == 0) continue;
    if (key->IsScan(scan::kUp) || key->IsScan(scan::kLeft))
      bar = (bar + count - 1) % count;
    else if (key->IsScan(scan::kDown) || key->IsScan(scan::kRight))
      bar = (bar + 1) % count;
    else if (key->IsScan(scan::kHome))
      bar = 0;
    else if (key->IsScan(scan::kEnd))
      bar = count - 1;
  }
  saved.Restore(screen);
  return picked;
}

// The box is exactly as wide as the text, so callers put any side blanks into `text`.
void MessageBox(ScreenBuffer& screen, int col, int row, std::string_view text, uint8_t attr) {
  DrawBox(screen, LineBox(col, row, text.size()), attr);
  WriteAt(screen, col + 1, row + 1, attr, text);
}

}  // namespace vek::ui
