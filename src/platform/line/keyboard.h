// The sysop's keyboard: what a terminal sends turned into the keys a PC
// keyboard gave. An ordinary key is its CP437 character; an extended key is
// 0 followed by its scan code. KeyDecoder is the pure part (bytes and their
// arrival time in, keys out); TtyKeyboard reads a descriptor and feeds it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process/clock.h"
#include "platform/screen/cp437.h"
#include "platform/line/devices.h"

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

// The scan code of the extended key a terminal sends as ESC followed by
// `after_esc` ("[A" is Up, "OP" is F1, "[17~" is F6); 0 when none is.
uint8_t ExtendedKeyOf(std::string_view after_esc);
// Whether `after_esc` is the start of a longer extended-key sequence.
bool BeginsExtendedKey(std::string_view after_esc);

// The scan code of Alt with a letter (either case), digit or punctuation key
// of the main block; 0 when that key has none.
uint8_t AltScanCode(uint8_t ch);

class KeyDecoder {
 public:
  // How long an ESC (or an unfinished sequence) waits for its next byte
  // before it counts as the ESC key.
  static constexpr int kDefaultEscTimeoutMs = 50;
  // Longest escape sequence kept while waiting for its final byte.
  static constexpr size_t kMaxSequence = 32;

  explicit KeyDecoder(int esc_timeout_ms = kDefaultEscTimeoutMs) : timeout_ms_(esc_timeout_ms) {}

  // Bytes the terminal sent, read at `now_ms`.
  void Feed(std::string_view bytes, int64_t now_ms);
  // Settles an ESC or an unfinished character once no further byte came for
  // the timeout: call it after a read found nothing more.
  void Tick(int64_t now_ms);
  // Milliseconds until Tick would settle what is pending; -1 when nothing is.
  int MsUntilTimeout(int64_t now_ms) const;

  bool KeyWaiting() const { return !keys_.empty(); }
  // Next byte of the key queue; 0 when it is empty.
  uint8_t ReadKey();

 private:
  void Byte(uint8_t b);
  void Ordinary(uint8_t b);
  void Utf8Byte(uint8_t b);
  void EscapeByte(uint8_t b);
  void SettleEscape();
  void Key(uint8_t b) { keys_.push_back(b); }
  void Extended(uint8_t scan_code) {
    keys_.push_back(0);
    keys_.push_back(scan_code);
  }

  int timeout_ms_;
  std::deque<uint8_t> keys_;
  std::string escape_;  // the escape sequence so far, ESC first; empty when none
  Utf8Decoder utf8_;
  int64_t last_byte_ms_ = 0;
};

// The keyboard of the sysop's terminal on a descriptor (stdin, in raw mode).
// Reads never block: only what poll() reports as available is read.
class TtyKeyboard : public LocalKeyboard {
 public:
  TtyKeyboard(int fd, Clock& clock, int esc_timeout_ms = KeyDecoder::kDefaultEscTimeoutMs);

  // Reads what has arrived, settles a lone ESC whose time is up, and tells
  // whether a key byte waits.
  bool KeyWaiting() override;
  uint8_t ReadKey() override;
  // The descriptor to wait on; -1 once the input has ended (a closed
  // descriptor would otherwise wake every wait at once).
  int PollFd() const override { return ended_ ? -1 : fd_; }
  // How soon a wait should end so a pending ESC is let through on time;
  // -1 when nothing is pending.
  int MsUntilTimeout();
  bool InputEnded() const { return ended_; }

 private:
  void Pump();

  int fd_;
  Clock& clock_;
  KeyDecoder decoder_;
  bool ended_ = false;
};

// Reads one line in the terminal's ordinary (cooked) mode, before the screen
// is set up: bytes up to LF, without the line end, UTF-8 turned into CP437,
// at most `max_length` characters kept. Reads byte by byte, so nothing typed
// after the line is taken from later readers. Empty when the input ended
// before any character, or a signal interrupted the read.
std::optional<std::string> ReadLocalLine(int fd = 0, size_t max_length = 255);

}  // namespace vek
