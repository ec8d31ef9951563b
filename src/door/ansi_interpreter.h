// The local ANSI interpreter: turns the bytes sent to the caller into the
// same cursor moves, colours and clears on the local screen buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen_buffer.h"

namespace vek {

class AnsiInterpreter {
 public:
  explicit AnsiInterpreter(ScreenBuffer& screen) : screen_(screen) {}

  // One character in; its effect is on the local screen only.
  void LocalAnsiPut(uint8_t ch);
  void Write(std::string_view text) {
    for (unsigned char c : text) LocalAnsiPut(c);
  }

  uint8_t Attr() const { return screen_.Attr(); }
  const std::string& Pending() const { return pending_; }

 private:
  void PutPlain(uint8_t ch);
  void AfterEscape(uint8_t ch);
  void AfterBracket(uint8_t ch);
  void MoveRelative(uint8_t direction, int n);
  void Final(uint8_t final, const std::string& params);

  ScreenBuffer& screen_;
  std::string pending_;  // the escape sequence in progress, empty when none
  int saved_col_ = 1;
  int saved_row_ = 1;
};

}  // namespace vek
