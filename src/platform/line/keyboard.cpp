/*
 * Splits decoded keys into single bytes and fills the decoder from a descriptor. Both key calls
 * pump the descriptor only when the decoder holds no key, so queued keys go out first. The line
 * reader works apart from that decoder.
 */
#include "platform/line/keyboard.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <utility>

namespace vek {

// F1 takes two calls: the first returns 0 and leaves 3Bh in scan_, which the next returns before
// any newer key.
uint8_t KeyDecoder::ReadKey() {
  if (scan_ != 0) return std::exchange(scan_, 0);
  if (!keys_.KeyWaiting()) return 0;
  DecodedKey k = keys_.ReadKey();
  if (k.Extended()) {
    scan_ = k.scan;
    return 0;
  }
  if (k.ch == 0) {
    scan_ = scan::kCtrl2;
    return 0;
  }
  return k.ch;
}

TtyKeyboard::TtyKeyboard(int fd, Clock& clock, int esc_timeout_ms)
    : fd_(fd), clock_(clock), decoder_(esc_timeout_ms) {}

void TtyKeyboard::Pump() {
  while (!ended_) {
    pollfd p{fd_, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r <= 0) break;
    if ((p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) break;
    char buf[256];
    ssize_t n = read(fd_, buf, sizeof buf);
    // An interrupted read leaves ended_ unset, so the next pump tries again.
    if (n < 0 && errno == EINTR) break;
    if (n <= 0) {
      ended_ = true;  // end of input, or the terminal has gone
      break;
    }
    decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), clock_.MonotonicMs());
  }
  // Runs even after the input ended, so a last lone ESC still comes out.
  decoder_.Tick(clock_.MonotonicMs());
}

bool TtyKeyboard::KeyWaiting() {
  if (!decoder_.KeyWaiting()) Pump();
  return decoder_.KeyWaiting();
}

uint8_t TtyKeyboard::ReadKey() {
  if (!decoder_.KeyWaiting()) Pump();
  return decoder_.ReadKey();
}

int TtyKeyboard::MsUntilTimeout() { return decoder_.MsUntilTimeout(clock_.MonotonicMs()); }

std::optional<std::string> ReadLocalLine(int fd, size_t max_length) {
  std::string raw;
  bool got_any = false;
  for (;;) {
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n < 0) {
      if (errno == EINTR) return std::nullopt;  // the caller looks at the signal
      break;
    }
    if (n == 0) break;
    got_any = true;
    if (c == '\n') break;
    if (c != '\r') raw.push_back(c);
  }
  if (!got_any) return std::nullopt;
  std::string line = Utf8ToCp437(raw);
  // Cut after conversion, so the limit counts CP437 bytes, not UTF-8 ones.
  if (line.size() > max_length) line.resize(max_length);
  return line;
}

}  // namespace vek
