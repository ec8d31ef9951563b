// Little-endian integers and length-prefixed strings, the building blocks of
// every record codec. A string of capacity n takes n + 1 bytes: a length byte
// (0..n), the text, then zeros up to the capacity.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

// Bytes a string of the given capacity occupies in a record.
constexpr size_t StrBytes(size_t capacity) { return capacity + 1; }

// Appends fields to a byte vector that the caller owns.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

  void U8(uint8_t value) { out_.push_back(value); }

  void I16(int16_t value) { PutLittleEndian(static_cast<uint16_t>(value), 2); }

  void I32(int32_t value) { PutLittleEndian(static_cast<uint32_t>(value), 4); }

  // Writes the length byte, the text cut to `capacity` and zeros after it.
  void Str(std::string_view text, size_t capacity) {
    const size_t length = std::min({text.size(), capacity, size_t{255}});
    out_.push_back(static_cast<uint8_t>(length));
    out_.insert(out_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    out_.insert(out_.end(), capacity - length, uint8_t{0});
  }

  void Bytes(std::span<const uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

  size_t Size() const { return out_.size(); }

 private:
  void PutLittleEndian(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }

  std::vector<uint8_t>& out_;
};

// Reads fields in order from a byte span. Reading past the end yields zeros
// and an empty text and clears Ok(), so one check after a whole record does.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint8_t U8() { return static_cast<uint8_t>(GetLittleEndian(1)); }

  int16_t I16() { return static_cast<int16_t>(static_cast<uint16_t>(GetLittleEndian(2))); }

  int32_t I32() { return static_cast<int32_t>(GetLittleEndian(4)); }

  // Reads a string of `capacity`: the text is the first `length` characters;
  // the bytes after it are skipped. A length byte above the capacity is taken
  // as the capacity, so a damaged record never reads into the next field.
  std::string Str(size_t capacity) {
    if (!Take(StrBytes(capacity))) return {};
    const uint8_t* field = bytes_.data() + pos_ - StrBytes(capacity);
    const size_t length = std::min<size_t>(field[0], capacity);
    return std::string(reinterpret_cast<const char*>(field + 1), length);
  }

  size_t Offset() const { return pos_; }
  size_t Remaining() const { return bytes_.size() - pos_; }
  bool Ok() const { return ok_; }

 private:
  // Advances over `count` bytes when they are all there.
  bool Take(size_t count) {
    if (!ok_ || count > bytes_.size() - pos_) {
      ok_ = false;
      return false;
    }
    pos_ += count;
    return true;
  }

  uint32_t GetLittleEndian(int count) {
    if (!Take(static_cast<size_t>(count))) return 0;
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value |= uint32_t{bytes_[pos_ - count + i]} << (8 * i);
    return value;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace vek
