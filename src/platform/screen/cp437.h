// Code page 437, the PC's character set, to Unicode and back. The door keeps
// all its text in CP437; the sysop's terminal speaks UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vek {

// The code point of the glyph the PC showed for a byte: 01h ☺ ... 10h ►,
// 7Fh ⌂, B0h-DFh box drawing, E0h-FFh Greek and maths. 00h shows as a space.
char32_t Cp437ToCodePoint(uint8_t byte);

// The CP437 byte of a code point, or -1 when the code page has none. Code
// points below 80h (controls included) are their own byte.
int CodePointToCp437(char32_t code_point);

// One glyph as UTF-8.
std::string Cp437GlyphUtf8(uint8_t byte);

// Every byte as its glyph (for the screen: control bytes are glyphs too).
std::string Cp437ToUtf8(std::string_view cp437);

// Plain text for a terminal line: CR, LF, BEL, BS and TAB stay control
// characters; every other byte becomes its glyph.
std::string Cp437TextToUtf8(std::string_view cp437);

// A stream of bytes for a remote UTF-8 terminal: bytes below 80h (ASCII,
// controls and the escape sequences built of them) go as they are, the
// others as their glyphs.
std::string Cp437StreamToUtf8(std::string_view cp437);

// UTF-8 to CP437; a character the code page lacks, and malformed UTF-8,
// become '?'.
std::string Utf8ToCp437(std::string_view utf8);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code_point);

// Decodes UTF-8 one byte at a time, for input that arrives in pieces.
class Utf8Decoder {
 public:
  static constexpr char32_t kNeedMore = 0xFFFFFFFF;
  static constexpr char32_t kInvalid = 0xFFFFFFFE;
  static constexpr char32_t kCutShort = 0xFFFFFFFD;

  // The finished code point; kNeedMore inside a character; kInvalid for a
  // byte that cannot start a character (or an overlong or out-of-range one);
  // kCutShort when the byte is not a continuation of the pending character:
  // that character is dropped and the byte was not used, so feed it again.
  char32_t Feed(uint8_t byte);
  // True inside a multi-byte character.
  bool Pending() const { return needed_ > 0; }
  void Reset() { needed_ = 0; }

 private:
  char32_t value_ = 0;
  char32_t min_ = 0;
  int needed_ = 0;
};

}  // namespace vek
