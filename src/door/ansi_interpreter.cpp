#include "door/ansi_interpreter.h"

#include <array>
#include <iterator>

namespace vek {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kMaxPending = 255;

// PC colour of each ANSI colour digit (the door's colour table read backwards).
constexpr std::array<uint8_t, 8> kPcOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsDigit(uint8_t ch) { return ch >= '0' && ch <= '9'; }

// One "m" parameter applied to an attribute; unknown numbers leave it.
uint8_t ApplyRendition(uint8_t attr, int n) {
  if (n == 0) return 0x07;
  if (n == 1) return attr | 0x08;
  if (n == 5) return attr | 0x80;
  if (n >= 30 && n <= 37) return static_cast<uint8_t>((attr & ~0x07) | kPcOfAnsi[n - 30]);
  if (n >= 40 && n <= 47) return static_cast<uint8_t>((attr & ~0x70) | (kPcOfAnsi[n - 40] << 4));
  return attr;
}

}  // namespace

void AnsiInterpreter::ParseParams(std::string_view text, Params& params) {
  params.text = text;
  params.count = 0;
  if (text.empty()) return;
  int value = 0;
  for (char c : text) {
    if (c == ';') {
      params.numbers[params.count++] = value;
      value = 0;
    } else if (value < 100000) {  // longer runs are far outside the screen anyway
      value = value * 10 + (c - '0');
    }
  }
  params.numbers[params.count++] = value;
}

namespace {

// Bytes that are shown as glyphs straight away outside a sequence: all but
// NUL, BEL, BS, TAB, LF, FF, CR, ESC and DEL.
constexpr std::array<bool, 256> kPlainGlyph = [] {
  std::array<bool, 256> plain{};
  plain.fill(true);
  for (uint8_t c : {0x00, 0x07, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x1B, 0x7F}) plain[c] = false;
  return plain;
}();

}  // namespace

void AnsiInterpreter::Write(std::string_view text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* end = p + text.size();
  while (p < end) {
    if (pending_size_ == 0 && kPlainGlyph[*p]) {
      const uint8_t* run = p;
      while (p < end && kPlainGlyph[*p]) ++p;
      screen_.PutGlyphs(run, static_cast<size_t>(p - run));
    } else {
      LocalAnsiPut(*p++);
    }
  }
}

void AnsiInterpreter::LocalAnsiPut(uint8_t ch) {
  if (pending_size_ == 0) {
    PutPlain(ch);
  } else if (pending_size_ == 1) {
    AfterEscape(ch);
  } else if (pending_size_ == 2) {
    AfterBracket(ch);
  } else if (IsDigit(ch) || ch == ';') {
    if (pending_size_ < kMaxPending) Pend(ch);
  } else {
    Finish(ch);
  }
}

// A byte outside any sequence.
void AnsiInterpreter::PutPlain(uint8_t ch) {
  switch (ch) {
    case kEsc:
      pending_size_ = 0;
      Pend(kEsc);
      return;
    case 0x00:
      return;
    case 0x08:
    case 0x7F:  // erases the character left of the cursor
      if (screen_.WhereX() > 1) {
        screen_.Put(0x08);
        screen_.Put(' ');
        screen_.Put(0x08);
      }
      return;
    case 0x09: {  // spaces up to the next column that leaves 1 when divided by 8
      int col = screen_.WhereX();
      int stop = ((col - 1) / 8 + 1) * 8 + 1;
      for (int i = col; i < stop; ++i) screen_.Put(' ');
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
    Pend('[');
    return;
  }
  screen_.PutGlyph(kEsc);
  if (ch == kEsc) return;  // the new ESC stays pending
  screen_.PutGlyph(ch);
  pending_size_ = 0;
}

void AnsiInterpreter::Run(AnsiInterpreter& self, const Command* table, size_t size,
                          uint8_t final, const Params& params) {
  for (size_t i = 0; i < size; ++i) {
    if (table[i].final == final) {
      (self.*table[i].run)(params);
      return;
    }
  }
}

// ESC "[" seen: a bare command, or the first digit of the parameters. Any
// other character (";" included) drops the sequence.
void AnsiInterpreter::AfterBracket(uint8_t ch) {
  static constexpr Command kBare[] = {
      {'s', &AnsiInterpreter::SaveCursor},     {'u', &AnsiInterpreter::RestoreCursor},
      {'K', &AnsiInterpreter::ClearLine},      {'H', &AnsiInterpreter::CursorPosition},
      {'F', &AnsiInterpreter::CursorPosition}, {'A', &AnsiInterpreter::CursorUp},
      {'B', &AnsiInterpreter::CursorDown},     {'C', &AnsiInterpreter::CursorRight},
      {'D', &AnsiInterpreter::CursorLeft},
  };
  if (IsDigit(ch)) {
    Pend(ch);
    return;
  }
  pending_size_ = 0;
  Params none;
  none.count = 0;
  Run(*this, kBare, std::size(kBare), ch, none);
}

// A sequence with parameters has ended in `final`.
void AnsiInterpreter::Finish(uint8_t final) {
  static constexpr Command kWithParams[] = {
      {'A', &AnsiInterpreter::CursorUp},       {'B', &AnsiInterpreter::CursorDown},
      {'C', &AnsiInterpreter::CursorRight},    {'D', &AnsiInterpreter::CursorLeft},
      {'H', &AnsiInterpreter::CursorPosition}, {'F', &AnsiInterpreter::CursorPosition},
      {'J', &AnsiInterpreter::EraseDisplay},   {'m', &AnsiInterpreter::SelectRendition},
  };
  // The parameters are read in place; nothing is allocated per sequence.
  Params params;
  ParseParams(Pending().substr(2), params);
  pending_size_ = 0;
  Run(*this, kWithParams, std::size(kWithParams), final, params);
}

void AnsiInterpreter::SaveCursor(const Params&) {
  saved_col_ = screen_.WhereX();
  saved_row_ = screen_.WhereY();
}

void AnsiInterpreter::RestoreCursor(const Params&) { screen_.GotoXY(saved_col_, saved_row_); }

void AnsiInterpreter::ClearLine(const Params&) { screen_.ClearToEndOfLine(); }

// Bare: home. "row": column 1 of the row. "row;col": there. "row;": stays.
void AnsiInterpreter::CursorPosition(const Params& p) {
  size_t semi = p.text.find(';');
  if (semi == std::string_view::npos) {
    screen_.GotoXY(1, p.Get(0, 1));
  } else if (semi + 1 < p.text.size() && IsDigit(static_cast<uint8_t>(p.text[semi + 1]))) {
    screen_.GotoXY(p.Get(1, 1), p.Get(0, 1));
  }
}

void AnsiInterpreter::CursorUp(const Params& p) { MoveBy(0, -p.Get(0, 1)); }
void AnsiInterpreter::CursorDown(const Params& p) { MoveBy(0, p.Get(0, 1)); }
void AnsiInterpreter::CursorRight(const Params& p) { MoveBy(p.Get(0, 1), 0); }
void AnsiInterpreter::CursorLeft(const Params& p) { MoveBy(-p.Get(0, 1), 0); }

// A move that would leave the window is ignored by the screen.
void AnsiInterpreter::MoveBy(int dx, int dy) {
  screen_.GotoXY(screen_.WhereX() + dx, screen_.WhereY() + dy);
}

void AnsiInterpreter::EraseDisplay(const Params& p) {
  if (p.Get(0, 0) == 2) screen_.ClearWindow();
}

void AnsiInterpreter::SelectRendition(const Params& p) {
  uint8_t attr = screen_.Attr();
  for (size_t i = 0; i < p.count; ++i) attr = ApplyRendition(attr, p.numbers[i]);
  screen_.SetAttr(attr);
}

}  // namespace vek
