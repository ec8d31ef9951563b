// The caller's keys: the bytes a remote terminal sends turned into keys, a
// cursor or function key's escape sequence (ESC [ A, ESC O P, ESC [ 17 ~ ...)
// into one key with its PC scan code, never its letters. A lone ESC (nothing
// after it within the timeout) is the ESC key. Other sequences (Ctrl+arrows,
// a late answer to a terminal probe) are dropped whole. Bytes and their
// arrival time in, keys out; the door feeds it from the caller's line.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace vek {

struct RemoteKey {
  uint8_t ch = 0;    // the character; 0 for an extended key
  uint8_t scan = 0;  // the extended key's scan code; 0 for a character
  bool Extended() const { return scan != 0; }
  bool operator==(const RemoteKey&) const = default;
};

class RemoteKeyDecoder {
 public:
  // Long enough for the rest of a sequence to follow over a network link,
  // short enough that a lone ESC feels immediate.
  static constexpr int kDefaultEscTimeoutMs = 150;
  static constexpr size_t kMaxSequence = 32;

  explicit RemoteKeyDecoder(int esc_timeout_ms = kDefaultEscTimeoutMs)
      : timeout_ms_(esc_timeout_ms) {}

  // Bytes from the caller, read at `now_ms`; what was pending longer than
  // the delay is settled first, so a late byte starts a key of its own.
  void Feed(std::string_view bytes, int64_t now_ms);
  // Settles a pending ESC or unfinished sequence once its time is up.
  void Tick(int64_t now_ms);
  // Milliseconds until Tick settles what is pending; -1 when nothing is.
  int MsUntilTimeout(int64_t now_ms) const;

  bool KeyWaiting() const { return !keys_.empty(); }
  // The next key; a zero key when none waits.
  RemoteKey ReadKey();
  const RemoteKey& Peek() const { return keys_.front(); }
  // Forgets the keys that are ready; a sequence under way stays.
  void DropKeys() { keys_.clear(); }
  // Forgets everything, a sequence under way included.
  void Reset();

 private:
  void Byte(uint8_t b);
  void EscapeByte(uint8_t b);
  void Char(uint8_t b) { keys_.push_back(RemoteKey{b, 0}); }

  int timeout_ms_;
  std::deque<RemoteKey> keys_;
  std::string escape_;  // the sequence so far, ESC first; empty when none
  int64_t last_byte_ms_ = 0;
};

}  // namespace vek
