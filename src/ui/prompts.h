// The small dialogues: a number prompt, a yes/no question with a preset
// answer, a pick list, a one-line message box and a timed key wait. Each
// puts the screen back as it found it, except the message box, which stays
// until the caller restores the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/console.h"
#include "ui/form.h"

namespace vek::ui {

struct PromptStyle {
  uint8_t box = Attr(color::kWhite, color::kBlue);
  uint8_t selected = Attr(color::kBlack, color::kLightGrey);  // the pick list's bar
  FormStyle field;
};

// A framed one-line box at column, row: the prompt, then a field of
// `digits` digits preset to `preset`, which the first digit typed replaces
// (after a cursor key or Backspace, typing edits it). Enter or F10 accept;
// Esc gives none. An empty field reads as 0.
std::optional<int32_t> AskNumber(Console& console, int col, int row, std::string_view prompt,
                                 int digits, int32_t preset, const PromptStyle& style = {});

// A framed one-line question at column, row with a one-letter answer field
// preset to Y or N; Y and N change it, Enter or F10 accept it, Esc answers No.
bool AskYesNo(Console& console, int col, int row, std::string_view question, bool preset,
              const PromptStyle& style = {});

// A framed list at column, row titled `title`, each entry shown in `width`
// columns; arrows, Home and End move the bar, Enter picks. The index picked
// (from 0), none after Esc.
std::optional<int> PickList(Console& console, int col, int row, std::string_view title,
                            const std::vector<std::string>& entries, int width,
                            const PromptStyle& style = {});

// A framed one-line box at column, row holding `text`.
void MessageBox(ScreenBuffer& screen, int col, int row, std::string_view text, uint8_t attr);

}  // namespace vek::ui
