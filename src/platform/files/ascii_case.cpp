/*
 * Each function changes its own copy byte by byte, without regard to the locale, so the length
 * never changes.
 */
#include "platform/files/ascii_case.h"

namespace vek {

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Printable(std::string text) {
  // Without the unsigned cast, bytes from 0x80 up could compare as negative and become "?".
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

}  // namespace vek
