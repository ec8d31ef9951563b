// The local ANSI interpreter: turns the bytes sent to the caller into the
// same cursor moves, colours and clears on the local screen buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/screen/screen_buffer.h"

namespace vek {

class AnsiInterpreter {
 public:
  explicit AnsiInterpreter(ScreenBuffer& screen) : screen_(screen) {}

  // One character in; its effect is on the local screen only.
  void LocalAnsiPut(uint8_t ch);
  // The same as LocalAnsiPut for each byte: runs of plain glyphs go into the
  // cells in one step.
  void Write(std::string_view text);

  uint8_t Attr() const { return screen_.Attr(); }
  std::string_view Pending() const { return std::string_view(pending_.data(), pending_size_); }

  // The parameters of a sequence: the text between ESC "[" and the final
  // character, and its numbers (a run of digits each, 0 for an empty run).
  // A pending sequence holds at most 255 characters, so at most 254 numbers.
  struct Params {
    std::string_view text;
    std::array<int, 256> numbers;
    size_t count = 0;
    // Number `index`, or `missing` when the sequence has no parameters.
    int Get(size_t index, int missing) const { return index < count ? numbers[index] : missing; }
  };
  static void ParseParams(std::string_view text, Params& params);

 private:
  using Handler = void (AnsiInterpreter::*)(const Params&);
  struct Command {
    uint8_t final;
    Handler run;
  };

  void PutPlain(uint8_t ch);
  void AfterEscape(uint8_t ch);
  void AfterBracket(uint8_t ch);
  void Finish(uint8_t final);
  static void Run(AnsiInterpreter& self, const Command* table, size_t size, uint8_t final,
                  const Params& params);

  // One handler per sequence; `params` is empty for the bare forms.
  void SaveCursor(const Params&);       // ESC[s
  void RestoreCursor(const Params&);    // ESC[u
  void ClearLine(const Params&);        // ESC[K
  void CursorPosition(const Params&);   // ESC[H, ESC[F, ESC[row;colH
  void CursorUp(const Params&);         // ESC[nA
  void CursorDown(const Params&);       // ESC[nB
  void CursorRight(const Params&);      // ESC[nC
  void CursorLeft(const Params&);       // ESC[nD
  void EraseDisplay(const Params&);     // ESC[2J
  void SelectRendition(const Params&);  // ESC[...m
  void MoveBy(int dx, int dy);

  void Pend(uint8_t ch) { pending_[pending_size_++] = static_cast<char>(ch); }

  ScreenBuffer& screen_;
  // The escape sequence in progress, empty when none.
  std::array<char, 255> pending_{};
  size_t pending_size_ = 0;
  int saved_col_ = 1;
  int saved_row_ = 1;
};

}  // namespace vek
