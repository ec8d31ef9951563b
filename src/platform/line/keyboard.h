// The sysop's keyboard: what a terminal sends turned into the keys a PC
// keyboard gave. An ordinary key is its CP437 character; an extended key is
// 0 followed by its scan code. KeyDecoder is the pure part (bytes and their
// arrival time in, keys out); TtyKeyboard reads a descriptor and feeds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process/clock.h"
#include "platform/line/devices.h"
#include "platform/line/escape_keys.h"

namespace vek {

// The sysop's keys in the PC keyboard's form: the shared escape-key decoder
// with the sysop's terminal's rules (ESC and a letter is Alt with it, UTF-8
// turned into CP437), its keys handed out a byte at a time.
class KeyDecoder {
 public:
  // How long an ESC (or an unfinished sequence) waits for its next byte
  // before it counts as the ESC key.
  static constexpr int kDefaultEscTimeoutMs = 50;

  explicit KeyDecoder(int esc_timeout_ms = kDefaultEscTimeoutMs)
      : keys_(KeyRules{.esc_timeout_ms = esc_timeout_ms, .esc_prefix_is_alt = true, .utf8 = true}) {}

  // Bytes the terminal sent, read at `now_ms`.
  void Feed(std::string_view bytes, int64_t now_ms) { keys_.Feed(bytes, now_ms); }
  // Settles an ESC or an unfinished character once no further byte came for
  // the timeout: call it after a read found nothing more.
  void Tick(int64_t now_ms) { keys_.Tick(now_ms); }
  // Milliseconds until Tick would settle what is pending; -1 when nothing is.
  int MsUntilTimeout(int64_t now_ms) const { return keys_.MsUntilTimeout(now_ms); }

  bool KeyWaiting() const { return scan_ != 0 || keys_.KeyWaiting(); }
  // Next byte of the key queue: a character, or 0 and then the scan code of
  // an extended key (NUL typed comes as Ctrl+@, as a bare 0 would start
  // one); 0 when the queue is empty.
  uint8_t ReadKey();

 private:
  EscapeKeyDecoder keys_;
  uint8_t scan_ = 0;  // the scan code still owed after a 0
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
