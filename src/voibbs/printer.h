// The printer: the CUPS commands, when they are installed, and the default
// destination when it accepts jobs.
#pragma once

#include <string>
#include <string_view>

namespace vek {

// The default print destination when `lp` and `lpstat` are on the PATH and
// that destination accepts jobs; empty otherwise (the printer is not ready).
std::string ReadyPrinter();

// Prints the text on the destination through `lp`; false when it failed.
bool PrintText(const std::string& destination, std::string_view text);

}  // namespace vek
