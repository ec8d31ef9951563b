#include "transport/fido_address.h"

#include <cstddef>

namespace vek {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits at `pos` as one part of an address; false when there are
// none or the number is too large for a part (FidoNet parts are 16-bit).
bool ReadPart(std::string_view text, size_t& pos, int& out) {
  size_t start = pos;
  long value = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    value = value * 10 + (text[pos] - '0');
    if (value > 65535) return false;
    ++pos;
  }
  out = static_cast<int>(value);
  return pos > start;
}

// The leading decimal number of a text, 0 when it has none; kept to 16 bits
// as the header's words are.
uint16_t LeadingNumber(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) break;
    value = (value * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

std::optional<FidoAddress> ParseFidoAddress(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  FidoAddress a;
  size_t pos = 0;
  auto expect = [&](char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
  };
  if (!ReadPart(text, pos, a.zone) || !expect(':') || !ReadPart(text, pos, a.net) || !expect('/') ||
      !ReadPart(text, pos, a.node))
    return std::nullopt;
  if (pos < text.size() && (!expect('.') || !ReadPart(text, pos, a.point))) return std::nullopt;
  if (pos != text.size()) return std::nullopt;
  return a;
}

bool SameFidoAddress(std::string_view a, std::string_view b) {
  std::optional<FidoAddress> x = ParseFidoAddress(a);
  std::optional<FidoAddress> y = ParseFidoAddress(b);
  return x && y && *x == *y;
}

bool HasNetAndNode(std::string_view text) {
  size_t colon = text.find(':');
  return colon != std::string_view::npos && text.find('/', colon + 1) != std::string_view::npos;
}

HeaderNetNode HeaderAddress(std::string_view text) {
  size_t colon = text.find(':');
  std::string_view rest = colon == std::string_view::npos ? text : text.substr(colon + 1);
  size_t slash = rest.find('/');
  std::string_view net = rest.substr(0, slash);
  std::string_view node =
      slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  return {LeadingNumber(net), LeadingNumber(node)};
}

}  // namespace vek
