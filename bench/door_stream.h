// A stream of door-like screen bytes: colour changes, cursor placement,
// relative moves, line clears, line ends and plain text, the same for every
// run (a fixed seed), so two interpreters can be fed identical bytes.
#pragma once

#include <random>
#include <string>

#include "door/terminal.h"

namespace vek::bench {

inline std::string DoorStream(size_t bytes) {
  std::mt19937 rng(1234);
  std::string out;
  const std::string words[] = {"Vek ", "Oil ", "drill ", "well ", "$25,000 ", "lot ", "dry "};
  while (out.size() < bytes) {
    switch (rng() % 8) {
      case 0:
        out += Door::ColorSequence(static_cast<uint8_t>(rng() % 128));
        break;
      case 1:
        out += "\x1b[" + std::to_string(rng() % 23 + 1) + ";" + std::to_string(rng() % 80 + 1) + "H";
        break;
      case 2:
        out += "\x1b[" + std::to_string(rng() % 10 + 1) + "C";
        break;
      case 3:
        out += "\x1b[K\r\n";
        break;
      default:
        for (int i = 0; i < 6; ++i) out += words[rng() % 7];
    }
  }
  return out;
}

}  // namespace vek::bench
