// The one decoder of what a terminal's keys send, shared by the sysop's
// keyboard and the caller's line: an ordinary key is its character, a
// cursor or function key's escape sequence (ESC [ A, ESC O P, ESC [ 17 ~,
// rxvt's ESC [ 7 ~ ...) one key with its PC scan code, never its letters.
// A lone ESC (nothing after it within the timeout) is the ESC key; other
// sequences (Ctrl+arrows, shifted keys, a late answer to a terminal probe)
// are dropped whole. A sequence ends with a byte from 40h to 7Eh, or with
// '$' (rxvt's shifted keys, Shift+Insert is ESC [ 2 $), after parameter
// and intermediate bytes from 20h to 3Fh. DEL is read as Backspace: most
// terminals and telnet clients send it for that key.
//
// What differs between the two ends is in KeyRules. Bytes and their arrival
// time in, keys out; no descriptor and no clock.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/screen/cp437.h"

namespace vek {

// Scan codes of the extended keys.
namespace scan {
inline constexpr uint8_t kCtrl2 = 0x03;  // NUL typed (Ctrl+@)
inline constexpr uint8_t kShiftTab = 0x0F;
inline constexpr uint8_t kF1 = 0x3B;
inline constexpr uint8_t kF2 = 0x3C;
inline constexpr uint8_t kF3 = 0x3D;
inline constexpr uint8_t kF4 = 0x3E;
inline constexpr uint8_t kF5 = 0x3F;
inline constexpr uint8_t kF6 = 0x40;
inline constexpr uint8_t kF7 = 0x41;
inline constexpr uint8_t kF8 = 0x42;
inline constexpr uint8_t kF9 = 0x43;
inline constexpr uint8_t kF10 = 0x44;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
inline constexpr uint8_t kF11 = 0x85;
inline constexpr uint8_t kF12 = 0x86;
inline constexpr uint8_t kAltD = 0x20;
}  // namespace scan

// One key: a character, or an extended key with its scan code.
struct DecodedKey {
  uint8_t ch = 0;    // the character; 0 for an extended key
  uint8_t scan = 0;  // the extended key's scan code; 0 for a character
  bool Extended() const { return scan != 0; }
  bool operator==(const DecodedKey&) const = default;
};

// Where the two ends differ.
struct KeyRules {
  // How long an ESC (or an unfinished sequence or character) waits for its
  // next byte before it counts as typed on its own.
  int esc_timeout_ms = 50;
  // ESC followed by a key of the main block is Alt with that key, as a
  // terminal sends Alt+letter (the sysop's keyboard); otherwise the two keys.
  bool esc_prefix_is_alt = false;
  // Bytes from 80h on are UTF-8, each character turned into its CP437 one
  // ('?' when it has none); otherwise each byte is a character of its own.
  bool utf8 = false;
};

class EscapeKeyDecoder {
 public:
  // Longest escape sequence kept while waiting for its final byte.
  static constexpr size_t kMaxSequence = 32;

  explicit EscapeKeyDecoder(KeyRules rules) : rules_(rules) {}

  // Bytes the terminal sent, read at `now_ms`; what was pending longer than
  // the timeout is settled first, so a late byte starts a key of its own.
  void Feed(std::string_view bytes, int64_t now_ms);
  // Settles an ESC, an unfinished sequence or character once no further
  // byte came for the timeout: call it after a read found nothing more.
  void Tick(int64_t now_ms);
  // Milliseconds until Tick settles what is pending; -1 when nothing is.
  int MsUntilTimeout(int64_t now_ms) const;

  bool KeyWaiting() const { return !keys_.empty(); }
  // The next key; a zero key when none waits.
  DecodedKey ReadKey();
  const DecodedKey& Peek() const { return keys_.front(); }
  // Forgets everything, a sequence under way included.
  void Reset();

 private:
  void Byte(uint8_t b);
  void Utf8Byte(uint8_t b);
  void EscapeByte(uint8_t b);
  void BrokenSequence(uint8_t b);
  void SettleEscape();
  void Char(uint8_t b) { keys_.push_back(DecodedKey{b, 0}); }
  void Extended(uint8_t scan_code) { keys_.push_back(DecodedKey{0, scan_code}); }

  KeyRules rules_;
  std::deque<DecodedKey> keys_;
  std::string escape_;  // the sequence so far, ESC first; empty when none
  Utf8Decoder utf8_;
  int64_t last_byte_ms_ = 0;
};

}  // namespace vek
