// Input forms: labelled fields on the screen, each with a width and an
// input mask, moved through with the cursor keys. Up and Left go to the
// previous field, Down, Right, Tab and Enter to the next, wrapping at both
// ends; Home, End, Backspace and Delete edit the field, Ctrl-Y empties it;
// Esc leaves without saving and F10 saves (unless the form's save check
// refuses, saying why on the message row). Each field may have a line of
// help, shown on the form's help row while the cursor is in it. A callback hears of every field the cursor leaves
// and may change any value; the form then shows all fields again. A value
// longer than its field (read from a file, or typed into a field that may
// hold more) is kept whole and scrolls sideways under the cursor.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/console.h"

namespace vek::ui {

enum class Mask {
  kAny,          // any character
  kDigits,       // digits only
  kUpperLetter,  // a single letter, shown and kept in upper case
  kFirstUpper,   // any character, the first one upper-cased
};

struct Field {
  int col = 1;
  int row = 1;
  int width = 1;
  Mask mask = Mask::kAny;
  std::string value;
  // The value is a preset answer: a character typed before anything else
  // is done in the field replaces it instead of joining it.
  bool replace_preset = false;
  // The characters the value may hold when more than the width (0: the
  // width): the field then scrolls sideways to keep the cursor in view.
  int max_length = 0;
};

struct FormStyle {
  uint8_t active = Attr(color::kWhite, color::kRed);         // the field being edited
  uint8_t inactive = Attr(color::kLightCyan, color::kBlue);  // the other fields
  uint8_t message = Attr(color::kYellow, color::kRed);       // the form's own messages
  int message_row = 25;
  uint8_t help = Attr(color::kWhite, color::kBlue);  // the fields' help line
  int help_row = 0;  // 0: no help row
};

enum class FormEnd { kQuit, kSave };

class Form {
 public:
  std::vector<Field> fields;
  // One line of help per field (by index; none past the end), shown on the
  // style's help row while that field is edited.
  std::vector<std::string_view> help;
  FormStyle style;
  // Called with the number (from 1) of the field the cursor left, also when
  // F10 saves; may change the values.
  std::function<void(int field, Form& form)> on_field_exit;
  // Called when F10 would save (after on_field_exit): a message refusing
  // the save, shown on the message row while the form goes on, or "".
  std::function<std::string(Form& form)> save_refusal;
  // Enter saves instead of moving on (one-field prompts).
  bool enter_saves = false;

  // Runs the form from field `first` (from 0) until Esc or F10.
  FormEnd Run(Console& console, int first = 0);

  // Shows every field, `active` (from 0; -1 none) in the editing colours
  // from its character `first_shown` on; the others from their start.
  void Display(ScreenBuffer& screen, int active = -1, size_t first_shown = 0) const;

  std::string& Value(int index) { return fields.at(static_cast<size_t>(index)).value; }

 private:
  // What a typed character becomes in a field; 0 when the mask refuses it.
  static uint8_t Accept(const Field& field, size_t position, uint8_t ch);
  void ShowMessage(ScreenBuffer& screen, std::string_view text);
  void ClearMessage(ScreenBuffer& screen);
  void ShowHelp(ScreenBuffer& screen, int index);

  bool message_shown_ = false;
  std::vector<Cell> message_under_;
  std::vector<Cell> help_under_;
};

// The refusal texts the form shows on its message row.
inline constexpr std::string_view kDigitsOnlyMessage = " Only digits can be typed here ";
inline constexpr std::string_view kLetterOnlyMessage = " Only a letter can be typed here ";
inline constexpr std::string_view kFieldFullMessage = " This field is full ";
// Ctrl-Y, which empties the field.
inline constexpr uint8_t kClearFieldKey = 25;

}  // namespace vek::ui
