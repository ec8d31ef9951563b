// Field-by-field little-endian writing and reading of fixed-size records:
// 8-, 16- and 32-bit integers and length-prefixed texts of a fixed capacity
// (a length byte, then the characters, unused positions zero).
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vek::record_bytes {

class Writer {
 public:
  void U8(uint8_t value) { bytes_.push_back(value); }
  void I16(int16_t value) {
    auto v = static_cast<uint16_t>(value);
    U8(static_cast<uint8_t>(v & 0xFF));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void I32(int32_t value) {
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  // A text of `capacity` characters: cut to the capacity, padded with zeros.
  void Text(std::string_view text, int capacity) {
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(capacity));
    U8(static_cast<uint8_t>(n));
    for (int i = 0; i < capacity; ++i)
      U8(static_cast<size_t>(i) < n ? static_cast<uint8_t>(text[i]) : 0);
  }
  void Bytes(std::span<const uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  const std::vector<uint8_t>& Result() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint8_t U8() { return pos_ < bytes_.size() ? bytes_[pos_++] : (++pos_, 0); }
  int16_t I16() {
    uint16_t lo = U8();
    uint16_t hi = U8();
    return static_cast<int16_t>(lo | (hi << 8));
  }
  int32_t I32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(U8()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  // A length byte above the capacity is read as the capacity.
  std::string Text(int capacity) {
    size_t n = std::min<size_t>(U8(), static_cast<size_t>(capacity));
    std::string text;
    for (int i = 0; i < capacity; ++i) {
      char c = static_cast<char>(U8());
      if (static_cast<size_t>(i) < n) text.push_back(c);
    }
    return text;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace vek::record_bytes
