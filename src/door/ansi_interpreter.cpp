#include "door/ansi_interpreter.h"

#include <array>
#include <vector>

namespace vek {
namespace {

// PC colour of each ANSI colour digit.
constexpr std::array<uint8_t, 8> kPcOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsDigit(uint8_t ch) { return ch >= '0' && ch <= '9'; }

// The numbers of a parameter text ("10;20" -> 10, 20); an empty run is 0.
std::vector<int> Parameters(std::string_view params) {
  std::vector<int> numbers;
  int value = 0;
  for (char c : params) {
    if (c == ';') {
      numbers.push_back(value);
      value = 0;
    } else if (value < 10000) {
      value = value * 10 + (c - '0');
    }
  }
  numbers.push_back(value);
  return numbers;
}

uint8_t ApplySgr(uint8_t attr, int n) {
  if (n == 0) return 0x07;
  if (n == 1) return attr | 0x08;
  if (n == 5) return attr | 0x80;
  if (n >= 30 && n <= 37) return static_cast<uint8_t>((attr & ~0x07) | kPcOfAnsi[n - 30]);
  if (n >= 40 && n <= 47) return static_cast<uint8_t>((attr & ~0x70) | (kPcOfAnsi[n - 40] << 4));
  return attr;
}

}  // namespace

void AnsiInterpreter::LocalAnsiPut(uint8_t ch) {
  if (pending_.empty()) {
    PutPlain(ch);
  } else if (pending_.size() == 1) {
    AfterEscape(ch);
  } else if (pending_.size() == 2) {
    AfterBracket(ch);
  } else if (IsDigit(ch) || ch == ';') {
    if (pending_.size() < 255) pending_.push_back(static_cast<char>(ch));
  } else {
    std::string params = pending_.substr(2);
    pending_.clear();
    Final(ch, params);
  }
}

// A byte outside any sequence.
void AnsiInterpreter::PutPlain(uint8_t ch) {
  switch (ch) {
    case 0x1B:
      pending_.assign(1, static_cast<char>(0x1B));
      return;
    case 0x00:
      return;
    case 0x08:
    case 0x7F:  // erase the character left of the cursor
      if (screen_.WhereX() > 1) {
        screen_.Put(0x08);
        screen_.Put(' ');
        screen_.Put(0x08);
      }
      return;
    case 0x09: {  // spaces to the next column that leaves 1 when divided by 8
      int col = screen_.WhereX();
      int next = ((col - 1) / 8 + 1) * 8 + 1;
      for (int i = col; i < next; ++i) screen_.Put(' ');
      return;
    }
    case 0x0C:
      screen_.ClearWindow();
      return;
    default:
      screen_.Put(ch);
  }
}

// ESC seen: only "[" starts a sequence; anything else is shown as it came.
void AnsiInterpreter::AfterEscape(uint8_t ch) {
  if (ch == '[') {
    pending_.push_back('[');
    return;
  }
  screen_.PutGlyph(0x1B);
  if (ch == 0x1B) return;  // the new ESC stays pending
  screen_.PutGlyph(ch);
  pending_.clear();
}

// ESC "[" seen: single-letter commands, or the start of parameters.
void AnsiInterpreter::AfterBracket(uint8_t ch) {
  if (IsDigit(ch)) {
    pending_.push_back(static_cast<char>(ch));
    return;
  }
  pending_.clear();
  switch (ch) {
    case 's':
      saved_col_ = screen_.WhereX();
      saved_row_ = screen_.WhereY();
      break;
    case 'u':
      screen_.GotoXY(saved_col_, saved_row_);
      break;
    case 'K':
      screen_.ClearToEndOfLine();
      break;
    case 'H':
    case 'F':
      screen_.GotoXY(1, 1);
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      MoveRelative(ch, 1);
      break;
    default:
      break;  // dropped
  }
}

void AnsiInterpreter::MoveRelative(uint8_t direction, int n) {
  int x = screen_.WhereX();
  int y = screen_.WhereY();
  switch (direction) {
    case 'A': y -= n; break;
    case 'B': y += n; break;
    case 'C': x += n; break;
    default: x -= n; break;
  }
  screen_.GotoXY(x, y);
}

// A sequence with parameters has ended in `final`.
void AnsiInterpreter::Final(uint8_t final, const std::string& params) {
  std::vector<int> numbers = Parameters(params);
  switch (final) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      MoveRelative(final, numbers[0]);
      break;
    case 'H':
    case 'F': {
      size_t semi = params.find(';');
      if (semi == std::string::npos) {
        screen_.GotoXY(1, numbers[0]);
      } else if (semi + 1 < params.size() && IsDigit(params[semi + 1])) {
        screen_.GotoXY(numbers[1], numbers[0]);
      }
      break;
    }
    case 'J':
      if (numbers[0] == 2) screen_.ClearWindow();
      break;
    case 'm': {
      uint8_t attr = screen_.Attr();
      for (int n : numbers) attr = ApplySgr(attr, n);
      screen_.SetAttr(attr);
      break;
    }
    default:
      break;
  }
}

}  // namespace vek
