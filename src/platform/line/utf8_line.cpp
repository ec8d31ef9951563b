#include "platform/line/utf8_line.h"

namespace vek {

void Utf8Line::ComSendByte(uint8_t byte) {
  char c = static_cast<char>(byte);
  ComSendBytes(std::string_view(&c, 1));
}

void Utf8Line::ComSendBytes(std::string_view bytes) { inner_.ComSendBytes(Cp437StreamToUtf8(bytes)); }

void Utf8Line::Pull() {
  while (inner_.ComDataWaiting()) {
    uint8_t b = inner_.ComReadByte();
    char32_t cp = decoder_.Feed(b);
    if (cp == Utf8Decoder::kCutShort) cp = decoder_.Feed(b);  // the broken one is dropped
    if (cp == Utf8Decoder::kNeedMore || cp == Utf8Decoder::kInvalid || cp == Utf8Decoder::kCutShort) {
      continue;
    }
    int pc = CodePointToCp437(cp);
    if (pc >= 0) received_.push_back(static_cast<uint8_t>(pc));
  }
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
