// Plain ASCII text: its letter case as DOS changed it (only a-z and A-Z
// move; every other byte, code page 437 letters included, stays as it is)
// and its control characters made visible.
#pragma once

#include <string>
#include <string_view>

namespace vek {

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

// The text with its control characters (below 0x20, and 0x7F) as "?": what
// a peer sent, fit for a log line.
std::string Printable(std::string text);

}  // namespace vek
