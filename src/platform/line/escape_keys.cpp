#include "platform/line/escape_keys.h"

#include <algorithm>
#include <iterator>

namespace vek {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDel = 0x7F;
constexpr uint8_t kBackspace = 0x08;

struct KeySequence {
  std::string_view after_esc;  // the bytes that follow ESC
  uint8_t scan;
};

// Every spelling of an extended key that xterm, VT100/VT220, rxvt, the Linux
// console and tmux send, folded into the PC scan code.
constexpr KeySequence kSequences[] = {
    {"OP", scan::kF1},    {"[11~", scan::kF1},  {"[[A", scan::kF1},
    {"OQ", scan::kF2},    {"[12~", scan::kF2},  {"[[B", scan::kF2},
    {"OR", scan::kF3},    {"[13~", scan::kF3},  {"[[C", scan::kF3},
    {"OS", scan::kF4},    {"[14~", scan::kF4},  {"[[D", scan::kF4},
    {"[15~", scan::kF5},  {"[[E", scan::kF5},
    {"[17~", scan::kF6},  {"[18~", scan::kF7},  {"[19~", scan::kF8},
    {"[20~", scan::kF9},  {"[21~", scan::kF10},
    {"[23~", scan::kF11}, {"[24~", scan::kF12},
    {"[H", scan::kHome},  {"[1~", scan::kHome}, {"OH", scan::kHome},  {"[7~", scan::kHome},
    {"[F", scan::kEnd},   {"[4~", scan::kEnd},  {"OF", scan::kEnd},   {"[8~", scan::kEnd},
    {"[5~", scan::kPgUp}, {"[6~", scan::kPgDn},
    {"[A", scan::kUp},    {"OA", scan::kUp},
    {"[B", scan::kDown},  {"OB", scan::kDown},
    {"[C", scan::kRight}, {"OC", scan::kRight},
    {"[D", scan::kLeft},  {"OD", scan::kLeft},
    {"[2~", scan::kIns},  {"[3~", scan::kDel},
    {"[Z", scan::kShiftTab},
};

// Scan codes of the main key block, by the character the key types.
struct AltKey {
  char ch;
  uint8_t scan;
};
constexpr AltKey kAltKeys[] = {
    {'1', 0x78}, {'2', 0x79}, {'3', 0x7A}, {'4', 0x7B}, {'5', 0x7C}, {'6', 0x7D},
    {'7', 0x7E}, {'8', 0x7F}, {'9', 0x80}, {'0', 0x81}, {'-', 0x82}, {'=', 0x83},
    {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15},
    {'u', 0x16}, {'i', 0x17}, {'o', 0x18}, {'p', 0x19}, {'[', 0x1A}, {']', 0x1B},
    {'a', 0x1E}, {'s', 0x1F}, {'d', 0x20}, {'f', 0x21}, {'g', 0x22}, {'h', 0x23},
    {'j', 0x24}, {'k', 0x25}, {'l', 0x26}, {';', 0x27}, {'\'', 0x28}, {'`', 0x29},
    {'\\', 0x2B}, {'z', 0x2C}, {'x', 0x2D}, {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30},
    {'n', 0x31}, {'m', 0x32}, {',', 0x33}, {'.', 0x34}, {'/', 0x35},
};

// The one rule for the end of a sequence: a byte from 40h to 7Eh, or '$',
// with which rxvt ends its shifted keys (elsewhere an intermediate byte).
bool IsFinal(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || b == '$'; }
bool IsMiddle(uint8_t b) { return b >= 0x20 && b <= 0x3F && b != '$'; }

// The scan code of the extended key a terminal sends as ESC followed by
// `after_esc` ("[A" is Up, "OP" is F1, "[17~" is F6); 0 when none is.
uint8_t ExtendedKeyOf(std::string_view after_esc) {
  for (const auto& s : kSequences) {
    if (s.after_esc == after_esc) return s.scan;
  }
  return 0;
}

// Whether `after_esc` is the start of a longer extended-key sequence.
bool BeginsExtendedKey(std::string_view after_esc) {
  return std::any_of(std::begin(kSequences), std::end(kSequences), [&](const KeySequence& s) {
    return s.after_esc.size() > after_esc.size() &&
           s.after_esc.substr(0, after_esc.size()) == after_esc;
  });
}

// The scan code of Alt with a letter (either case), digit or punctuation
// key of the main block; 0 when that key has none.
uint8_t AltScanCode(uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<uint8_t>(ch - 'A' + 'a');
  for (const auto& k : kAltKeys) {
    if (static_cast<uint8_t>(k.ch) == ch) return k.scan;
  }
  return 0;
}

}  // namespace

void EscapeKeyDecoder::Feed(std::string_view bytes, int64_t now_ms) {
  if (bytes.empty()) return;
  Tick(now_ms);  // what waited longer than the timeout is settled before the new bytes
  last_byte_ms_ = now_ms;
  for (unsigned char b : bytes) Byte(b);
}

void EscapeKeyDecoder::Byte(uint8_t b) {
  if (!escape_.empty()) {
    EscapeByte(b);
  } else if (rules_.utf8 && (utf8_.Pending() || b >= 0x80)) {
    Utf8Byte(b);
  } else if (b == kEsc) {
    escape_.push_back(static_cast<char>(b));
  } else if (b == kDel) {
    Char(kBackspace);  // the terminal's Backspace is DEL; the PC's was BS
  } else {
    Char(b);
  }
}

void EscapeKeyDecoder::Utf8Byte(uint8_t b) {
  char32_t cp = utf8_.Feed(b);
  if (cp == Utf8Decoder::kNeedMore) return;
  if (cp == Utf8Decoder::kCutShort) {
    Char('?');
    Byte(b);
    return;
  }
  int pc = cp == Utf8Decoder::kInvalid ? -1 : CodePointToCp437(cp);
  Char(pc < 0 ? '?' : static_cast<uint8_t>(pc));
}

void EscapeKeyDecoder::EscapeByte(uint8_t b) {
  escape_.push_back(static_cast<char>(b));
  std::string_view body = std::string_view(escape_).substr(1);
  if (uint8_t scan_code = ExtendedKeyOf(body)) {
    Extended(scan_code);
    escape_.clear();
    return;
  }
  if (BeginsExtendedKey(body)) return;
  if (body.size() == 1) {
    // ESC and a byte that starts no sequence: Alt with that key, or ESC
    // followed by the byte on its own.
    escape_.clear();
    if (uint8_t alt = rules_.esc_prefix_is_alt ? AltScanCode(b) : 0) {
      Extended(alt);
    } else {
      Char(kEsc);
      Byte(b);
    }
    return;
  }
  // A sequence of a key the door has no use for: wait for its final byte
  // and drop it whole.
  if (IsFinal(b)) {
    escape_.clear();
  } else if (!IsMiddle(b) || escape_.size() >= kMaxSequence) {
    BrokenSequence(b);
  }
}

// A sequence cut by a byte no sequence holds: dropped, and the odd byte
// stands on its own. Where ESC and a letter is Alt, a bare ESC O before it
// was Alt+O.
void EscapeKeyDecoder::BrokenSequence(uint8_t b) {
  const bool alt_o = rules_.esc_prefix_is_alt && escape_.size() == 3 && escape_[1] == 'O';
  escape_.clear();
  if (alt_o) Extended(AltScanCode('o'));
  Byte(b);
}

// Nothing more came: what was typed is ESC and the bytes after it, or Alt
// with the one byte after it (Alt+[ and Alt+O begin sequences; time tells
// them apart).
void EscapeKeyDecoder::SettleEscape() {
  std::string body = escape_.substr(1);
  escape_.clear();
  if (body.size() == 1 && rules_.esc_prefix_is_alt) {
    if (uint8_t alt = AltScanCode(static_cast<uint8_t>(body[0]))) {
      Extended(alt);
      return;
    }
  }
  Char(kEsc);
  for (unsigned char b : body) Byte(b);
}

void EscapeKeyDecoder::Tick(int64_t now_ms) {
  if (MsUntilTimeout(now_ms) != 0) return;
  if (!escape_.empty()) SettleEscape();
  if (utf8_.Pending()) {
    utf8_.Reset();
    Char('?');  // a character that never finished
  }
}

int EscapeKeyDecoder::MsUntilTimeout(int64_t now_ms) const {
  if (escape_.empty() && !utf8_.Pending()) return -1;
  int64_t left = last_byte_ms_ + rules_.esc_timeout_ms - now_ms;
  return left > 0 ? static_cast<int>(left) : 0;
}

DecodedKey EscapeKeyDecoder::ReadKey() {
  if (keys_.empty()) return DecodedKey{};
  DecodedKey k = keys_.front();
  keys_.pop_front();
  return k;
}

void EscapeKeyDecoder::Reset() {
  keys_.clear();
  escape_.clear();
  utf8_.Reset();
}

}  // namespace vek
