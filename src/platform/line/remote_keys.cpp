#include "platform/line/remote_keys.h"

#include "platform/line/keyboard.h"

namespace vek {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDel = 0x7F;
constexpr uint8_t kBackspace = 0x08;

// Control sequences end with a byte from 40h to 7Eh, after parameter and
// intermediate bytes from 20h to 3Fh.
bool IsFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool IsMiddle(uint8_t b) { return b >= 0x20 && b <= 0x3F; }

}  // namespace

void RemoteKeyDecoder::Feed(std::string_view bytes, int64_t now_ms) {
  if (bytes.empty()) return;
  Tick(now_ms);  // what waited longer than the delay is settled before the new bytes
  last_byte_ms_ = now_ms;
  for (unsigned char b : bytes) Byte(b);
}

void RemoteKeyDecoder::Byte(uint8_t b) {
  if (!escape_.empty()) {
    EscapeByte(b);
  } else if (b == kEsc) {
    escape_.push_back(static_cast<char>(b));
  } else if (b == kDel) {
    Char(kBackspace);  // most terminals and telnet clients send DEL for Backspace
  } else {
    Char(b);
  }
}

void RemoteKeyDecoder::EscapeByte(uint8_t b) {
  escape_.push_back(static_cast<char>(b));
  std::string_view body = std::string_view(escape_).substr(1);
  if (uint8_t scan_code = ExtendedKeyOf(body)) {
    keys_.push_back(RemoteKey{0, scan_code});
    escape_.clear();
    return;
  }
  if (BeginsExtendedKey(body)) return;
  const bool sequence = body[0] == '[' || body[0] == 'O';
  if (body.size() == 1 || !sequence) {
    // ESC and a byte that starts no sequence: the ESC key, then that byte.
    escape_.clear();
    Char(kEsc);
    Byte(b);
    return;
  }
  if (IsFinal(b)) {
    escape_.clear();  // a whole sequence of a key the door has no use for
    return;
  }
  if (!IsMiddle(b) || escape_.size() >= kMaxSequence) {
    escape_.clear();  // a broken sequence is dropped; the odd byte stands on its own
    Byte(b);
  }
}

void RemoteKeyDecoder::Tick(int64_t now_ms) {
  if (MsUntilTimeout(now_ms) != 0) return;
  // Nothing more came: what was typed is ESC and the bytes after it.
  std::string pending = escape_;
  escape_.clear();
  for (unsigned char b : pending) Char(b);
}

int RemoteKeyDecoder::MsUntilTimeout(int64_t now_ms) const {
  if (escape_.empty()) return -1;
  int64_t left = last_byte_ms_ + timeout_ms_ - now_ms;
  return left > 0 ? static_cast<int>(left) : 0;
}

RemoteKey RemoteKeyDecoder::ReadKey() {
  if (keys_.empty()) return RemoteKey{};
  RemoteKey k = keys_.front();
  keys_.pop_front();
  return k;
}

void RemoteKeyDecoder::Reset() {
  keys_.clear();
  escape_.clear();
}

}  // namespace vek
