// The Enter key as clients on a stream send it: CR, CR LF, CR NUL, or a bare
// LF (a telnet client in line mode, a pipe). Each becomes one CR, which is
// the door's Enter; the second byte of a pair is dropped, also when the pair
// is torn across reads.
#pragma once

#include <cstdint>
#include <string>

namespace vek {

class EnterKeys {
 public:
  // Appends the data byte `b` to `out` as the door takes it.
  void Put(uint8_t b, std::string& out) {
    const bool second_half = after_cr_ && (b == 0 || b == '\n');
    after_cr_ = b == '\r';
    if (second_half) return;
    out.push_back(b == '\n' ? '\r' : static_cast<char>(b));
  }
  void Reset() { after_cr_ = false; }

 private:
  bool after_cr_ = false;
};

}  // namespace vek
