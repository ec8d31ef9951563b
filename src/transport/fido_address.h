// FidoNet addresses, zone:net/node[.point], as the league's configuration
// and its mail carry them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vek {

struct FidoAddress {
  int zone = 0;
  int net = 0;
  int node = 0;
  int point = 0;  // 0 when the address has none

  bool operator==(const FidoAddress&) const = default;
};

// A whole address, zone:net/node or zone:net/node.point, each part decimal
// digits (blanks around the address are ignored); nothing otherwise. Two
// addresses name the same system when their parsed forms are equal, so
// "1:2/3" and "1:2/3.0" are one.
std::optional<FidoAddress> ParseFidoAddress(std::string_view text);
// True when both texts are addresses and name the same one.
bool SameFidoAddress(std::string_view a, std::string_view b);

// True when the text has the ":" and then the "/" of zone:net/node, so
// that a header can be filled from it.
bool HasNetAndNode(std::string_view text);

// Net and node for a message header, read leniently: the zone (up to the
// first ":", when there is one) is skipped, the net runs to the next "/", the node is the rest;
// each is its leading decimal number, 0 when there is none ("1.5" reads 1).
struct HeaderNetNode {
  uint16_t net = 0;
  uint16_t node = 0;
};
HeaderNetNode HeaderAddress(std::string_view text);

}  // namespace vek
