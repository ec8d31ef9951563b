#include "platform/line/utf8_line.h"

namespace vek {
namespace {

// The length of the UTF-8 character a lead byte begins (0: no lead byte).
size_t SequenceLength(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

}  // namespace

void Utf8Line::SetCharacterSet(CharacterSet set) {
  GiveUpPending();
  decoder_ = Utf8Decoder();
  set_ = set;
}

void Utf8Line::ComSendByte(uint8_t byte) {
  char c = static_cast<char>(byte);
  ComSendBytes(std::string_view(&c, 1));
}

void Utf8Line::ComSendBytes(std::string_view bytes) {
  if (set_ == CharacterSet::kUtf8) {
    inner_.ComSendBytes(Cp437StreamToUtf8(bytes));
  } else {
    inner_.ComSendBytes(bytes);
  }
}

void Utf8Line::GiveUpPending() {
  for (char c : pending_) received_.push_back(static_cast<uint8_t>(c));
  pending_.clear();
}

void Utf8Line::PullEither(uint8_t b) {
  if (!pending_.empty()) {
    if (b >= 0x80 && b <= 0xBF) {
      pending_.push_back(static_cast<char>(b));
      if (pending_.size() < SequenceLength(static_cast<uint8_t>(pending_[0]))) return;
      Utf8Decoder whole;
      char32_t cp = Utf8Decoder::kNeedMore;
      for (char c : pending_) cp = whole.Feed(static_cast<uint8_t>(c));
      if (cp < Utf8Decoder::kCutShort) {
        // A whole UTF-8 character: the terminal speaks UTF-8.
        pending_.clear();
        set_ = CharacterSet::kUtf8;
        if (int pc = CodePointToCp437(cp); pc >= 0) received_.push_back(static_cast<uint8_t>(pc));
        return;
      }
    }
    GiveUpPending();
    if (b >= 0x80 && b <= 0xBF) {
      received_.push_back(b);
      return;
    }
  }
  if (SequenceLength(b) != 0) {
    pending_.push_back(static_cast<char>(b));
  } else {
    received_.push_back(b);
  }
}

void Utf8Line::Pull() {
  while (inner_.ComDataWaiting()) {
    uint8_t b = inner_.ComReadByte();
    if (set_ == CharacterSet::kCp437) {
      received_.push_back(b);
      continue;
    }
    if (set_ == CharacterSet::kUnknown) {
      PullEither(b);
      continue;
    }
    char32_t cp = decoder_.Feed(b);
    if (cp == Utf8Decoder::kCutShort) cp = decoder_.Feed(b);  // the broken one is dropped
    if (cp == Utf8Decoder::kNeedMore || cp == Utf8Decoder::kInvalid || cp == Utf8Decoder::kCutShort) {
      continue;
    }
    int pc = CodePointToCp437(cp);
    if (pc >= 0) received_.push_back(static_cast<uint8_t>(pc));
  }
  // A character begun but not ended once the line has nothing more: a
  // single-byte terminal's key (its bytes arrive together with the rest).
  if (set_ == CharacterSet::kUnknown) GiveUpPending();
}

bool Utf8Line::ComDataWaiting() {
  Pull();
  return !received_.empty();
}

uint8_t Utf8Line::ComReadByte() {
  Pull();
  if (received_.empty()) return 0xFF;
  uint8_t b = received_.front();
  received_.pop_front();
  return b;
}

}  // namespace vek
