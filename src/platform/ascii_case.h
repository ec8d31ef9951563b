// Letter case of plain ASCII text, as DOS changed it: only a-z and A-Z move;
// every other byte (code page 437 letters included) stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace vek {

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

}  // namespace vek
