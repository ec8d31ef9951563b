// The sysop's console while the door starts (before the port is open and
// the status rows are drawn), and the way a start-up failure ends the door:
// shared by start-up and the drop-file readers.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vek {

// Texts are code page 437 bytes.
struct StartupConsole {
  // Writes the text without a line end.
  std::function<void(std::string_view)> write;
  // Writes the text as a line.
  std::function<void(std::string_view)> write_line;
  // Reads a line typed at the local keyboard; nullopt when the keyboard is
  // gone (standard input closed).
  std::function<std::optional<std::string>()> read_line;
};

// The small filled square that begins every start-up message.
inline constexpr char kMessageMark = '\xFE';

// Two BEL characters and the line, then the program ends with exit code
// `code` (0 but for a serial port that did not open).
[[noreturn]] void StartupFailure(StartupConsole& console, std::string_view line, int code = 0);

}  // namespace vek
