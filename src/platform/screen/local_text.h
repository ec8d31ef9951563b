// Plain lines on the sysop's terminal outside the door's screen: start-up
// failures and the local logon before the screen is set up, and the
// run-time error report after it is gone. Text is CP437 (FEh shows as ■);
// CR, LF, BEL, BS and TAB act as themselves, so BEL rings the bell.
#pragma once

#include <string_view>

namespace vek {

// Writes the text as it stands.
void WriteLocalText(std::string_view cp437, int fd = 1);
// Writes the text and a line end (CR LF on a terminal, which is right in
// either keyboard mode; LF elsewhere).
void WriteLocalLine(std::string_view cp437, int fd = 1);

}  // namespace vek
