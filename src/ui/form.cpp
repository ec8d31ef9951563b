/*
 * Runs an input form as one loop: each round draws the fields, waits for a key and applies it to
 * the current field. Three values carry the editing state between rounds: the current field, the
 * position in its value and the first character shown. Run corrects the last two at the top of
 * each round, so the key branches need not keep the cursor in view. The help and message rows are
 * borrowed: their cells are saved before being overwritten and put back afterwards. The callbacks
 * may change values but must not add or remove fields, since Run holds a count and a reference
 * across them.
 */
#include "ui/form.h"

#include <algorithm>
#include <cctype>

#include "platform/line/keyboard.h"
#include "ui/draw.h"

namespace vek::ui {
namespace {

// Only ASCII letters change; accented CP437 letters pass as they are.
uint8_t Upper(uint8_t ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 32) : ch; }
bool IsLetter(uint8_t ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

size_t Width(const Field& field) {
  return field.mask == Mask::kUpperLetter ? 1 : static_cast<size_t>(std::max(field.width, 1));
}

// How many characters typing may bring the value to.
size_t MaxLength(const Field& field) {
  if (field.mask == Mask::kUpperLetter) return 1;
  // A max_length below the width has no effect: width 10 gives 10 with max_length 0 or 5, and 40
  // with 40.
  return std::max(Width(field), static_cast<size_t>(std::max(field.max_length, 0)));
}

// The character the cursor stands on: at `pos`, or on the last character
// when the value can take no more.
size_t CursorAt(const Field& field, size_t pos) {
  const size_t size = field.value.size();
  // A full "ABC" in a field of 3 with pos 3 shows the cursor on index 2, as there is no free cell
  // after it.
  if (pos < size || size < MaxLength(field) || size == 0) return pos;
  return size - 1;
}

// The first character shown, moved as little as keeps the cursor in the field.
size_t Scrolled(const Field& field, size_t first_shown, size_t cursor) {
  const size_t width = Width(field);
  if (cursor < first_shown) return cursor;
  // With width 10 and the first ten characters shown, a cursor at 10 moves the start to 1.
  if (cursor >= first_shown + width) return cursor - width + 1;
  return first_shown;
}

}  // namespace

uint8_t Form::Accept(const Field& field, size_t position, uint8_t ch) {
  switch (field.mask) {
    case Mask::kAny:
      return ch;
    case Mask::kDigits:
      return (ch >= '0' && ch <= '9') ? ch : 0;
    case Mask::kUpperLetter:
      return IsLetter(ch) ? Upper(ch) : 0;
    case Mask::kFirstUpper:
      return position == 0 ? Upper(ch) : ch;
  }
  return 0;
}

void Form::Display(ScreenBuffer& screen, int active, size_t first_shown) const {
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    // The limit keeps substr from throwing when a callback has shortened the value since
    // first_shown was worked out.
    const size_t from = static_cast<int>(i) == active ? std::min(first_shown, f.value.size()) : 0;
    std::string shown = f.value.substr(from, Width(f));
    // Padding to the full width wipes characters left from a longer value.
    shown.resize(Width(f), ' ');
    WriteAt(screen, f.col, f.row, static_cast<int>(i) == active ? style.active : style.inactive,
            shown);
  }
}

void Form::ShowMessage(ScreenBuffer& screen, std::string_view text) {
  // An earlier message must go first, or its text would be saved as the row's own content.
  ClearMessage(screen);
  const int row = style.message_row;
  message_under_.clear();
  for (int col = 1; col <= ScreenBuffer::kCols; ++col)
    message_under_.push_back(screen.At(col, row));
  CentreAt(screen, row, 1, ScreenBuffer::kCols, style.message, text);
  message_shown_ = true;
}

void Form::ShowHelp(ScreenBuffer& screen, int index) {
  if (style.help_row <= 0) return;
  const size_t at = static_cast<size_t>(index);
  // A field without help still gets a blank line, which erases the previous field's.
  std::string line(at < help.size() ? help[at].substr(0, ScreenBuffer::kCols) : "");
  line.resize(ScreenBuffer::kCols, ' ');
  WriteAt(screen, 1, style.help_row, style.help, line);
}

void Form::ClearMessage(ScreenBuffer& screen) {
  if (!message_shown_) return;
  for (int col = 1; col <= ScreenBuffer::kCols; ++col) {
    screen.At(col, style.message_row) = message_under_[static_cast<size_t>(col - 1)];
  }
  message_shown_ = false;
}

FormEnd Form::Run(Console& console, int first) {
  ScreenBuffer& screen = console.Screen();
  if (fields.empty()) return FormEnd::kQuit;
  // A start outside the form is brought to the nearest field: 9 in a form of three becomes 2.
  int current = std::clamp(first, 0, static_cast<int>(fields.size()) - 1);
  size_t pos = fields[static_cast<size_t>(current)].value.size();
  size_t first_shown = 0;
  const bool cursor_was = screen.CursorVisible();
  const int count = static_cast<int>(fields.size());
  // The help row is given back as it was when the form ends.
  help_under_.clear();
  if (style.help_row > 0) {
    for (int col = 1; col <= ScreenBuffer::kCols; ++col)
      help_under_.push_back(screen.At(col, style.help_row));
  }
  auto restore_help = [&] {
    for (size_t i = 0; i < help_under_.size(); ++i)
      screen.At(static_cast<int>(i) + 1, style.help_row) = help_under_[i];
  };

  // The callback runs while current still names the field being left, and the new position is read
  // after it, so it fits a value the callback changed. Adding count makes the step back wrap: from
  // field 0 of 3, (-1 + 3) % 3 = 2.
  auto leave = [&](int next) {
    if (on_field_exit) on_field_exit(current + 1, *this);
    current = (next + count) % count;
    pos = fields[static_cast<size_t>(current)].value.size();
    first_shown = 0;
  };

  for (;;) {
    // A value longer than its field (read from a file, say) is kept whole
    // and scrolls under the cursor; it takes no more characters than the
    // field may hold.
    Field& field = fields[static_cast<size_t>(current)];
    // A callback on F10 may have shortened the value before the save was refused.
    pos = std::min(pos, field.value.size());
    const size_t cursor = CursorAt(field, pos);
    first_shown = Scrolled(field, first_shown, cursor);
    Display(screen, current, first_shown);
    ShowHelp(screen, current);
    // With the window at full height, GotoXY's row is the field's screen row.
    screen.SetWindow(1, ScreenBuffer::kRows);
    screen.GotoXY(field.col + static_cast<int>(cursor - first_shown), field.row);
    screen.SetCursorVisible(true);

    const std::optional<Key> read = console.ReadKey();
    if (!read) continue;
    const Key key = *read;
    ClearMessage(screen);
    // Any key uses up the preset state, even a cursor key; the copy lets a refused key or save
    // bring it back.
    const bool replace = field.replace_preset;
    field.replace_preset = false;

    // Esc ends the form without calling on_field_exit, but edits already made stay in fields.
    if (key.Is(kEsc)) {
      restore_help();
      Display(screen);
      screen.SetCursorVisible(cursor_was);
      return FormEnd::kQuit;
    }
    // Tested before the movement keys, so with enter_saves Enter does not reach the branch that
    // moves on.
    if (key.IsScan(scan::kF10) || (enter_saves && key.Is(kEnter))) {
      if (on_field_exit) on_field_exit(current + 1, *this);
      // Asked after on_field_exit, so it judges the values as the callback left them.
      if (save_refusal) {
        const std::string refusal = save_refusal(*this);
        if (!refusal.empty()) {
          field.replace_preset = replace;  // the value stays as it was
          console.Beep();
          Display(screen, current, first_shown);
          ShowMessage(screen, refusal);
          continue;
        }
      }
      restore_help();
      Display(screen);
      screen.SetCursorVisible(cursor_was);
      return FormEnd::kSave;
    }
    if (key.IsScan(scan::kUp) || key.IsScan(scan::kLeft) || key.IsScan(scan::kShiftTab)) {
      leave(current - 1);
    } else if (key.IsScan(scan::kDown) || key.IsScan(scan::kRight) || key.Is(kTab) ||
               key.Is(kEnter)) {
      leave(current + 1);
    } else if (key.IsScan(scan::kHome)) {
      pos = 0;
    } else if (key.IsScan(scan::kEnd)) {
      pos = field.value.size();
    } else if (key.Is(kClearFieldKey)) {
      field.value.clear();
      pos = 0;
    } else if (key.Is(kBackspace) || key.Is(127) || key.IsScan(scan::kDel)) {
      // This branch must precede the one for printable characters, because 127 would pass its test
      // of 32 and up.
      const bool back = !key.IsScan(scan::kDel);
      // Backspace steps back and then erases: at 3 in "ABCD" it removes the C and leaves pos at 2.
      // Delete erases at pos and stays; at the end it does nothing.
      if (back ? pos > 0 : pos < field.value.size()) field.value.erase(back ? --pos : pos, 1);
      // What moves up to the front takes the mask's capital too.
      if (field.mask == Mask::kFirstUpper && pos == 0 && !field.value.empty()) {
        field.value[0] = static_cast<char>(Upper(static_cast<uint8_t>(field.value[0])));
      }
    } else if (!key.Extended() && key.ch >= 32) {
      // A letter field swaps its letter for the new one, so it skips the preset and length checks
      // below.
      if (field.mask == Mask::kUpperLetter) {
        if (uint8_t c = Accept(field, 0, key.ch)) {
          field.value.assign(1, static_cast<char>(c));
          pos = 0;
        } else {
          console.Beep();
          ShowMessage(screen, kLetterOnlyMessage);
        }
        continue;
      }
      // A character replacing a preset becomes the first one, so it is masked as position 0:
      // typing s over a preset in a kFirstUpper field gives S.
      const uint8_t c = Accept(field, replace ? 0 : pos, key.ch);
      if (c == 0) {
        field.replace_preset = replace;  // a refused key changes nothing
        console.Beep();
        ShowMessage(screen, field.mask == Mask::kDigits ? kDigitsOnlyMessage : kLetterOnlyMessage);
      } else if (replace) {
        field.value.assign(1, static_cast<char>(c));
        pos = 1;
      } else if (field.value.size() >= MaxLength(field)) {
        console.Beep();
        ShowMessage(screen, kFieldFullMessage);
      } else {
        field.value.insert(pos++, 1, static_cast<char>(c));
      }
    }
  }
}

}  // namespace vek::ui
