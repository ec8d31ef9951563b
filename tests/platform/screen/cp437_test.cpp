#include "platform/screen/cp437.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

TEST(Cp437, GlyphsOfTheCodePage) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x00, " "},  {0x01, "☺"},  {0x07, "•"},  {0x0D, "♪"},  {0x10, "►"},  {0x1B, "←"},
      {0x1F, "▼"},  {0x41, "A"},  {0x7F, "⌂"},  {0x80, "Ç"},  {0x9E, "₧"},  {0xA8, "¿"},
      {0xB0, "░"},  {0xB3, "│"},  {0xC4, "─"},  {0xC9, "╔"},  {0xCE, "╬"},  {0xDB, "█"},
      {0xDF, "▀"},  {0xE0, "α"},  {0xE1, "ß"},  {0xE3, "π"},  {0xEA, "Ω"},  {0xF1, "±"},
      {0xFB, "√"},  {0xFE, "■"},  {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437GlyphUtf8(c.byte), c.utf8) << int(c.byte);
}

TEST(Cp437, EveryByteComesBackFromItsGlyph) {
  // Catches a glyph given to two bytes, or a byte missing from the reverse.
  for (int b = 1; b < 256; ++b) {
    std::string glyph = Cp437GlyphUtf8(static_cast<uint8_t>(b));
    EXPECT_EQ(Utf8ToCp437(glyph), std::string(1, static_cast<char>(b))) << b;
  }
}

TEST(Cp437, TextKeepsLineControlsTheScreenShowsGlyphs) {
  std::string text = "\a\a\xFE" "Err\tx\b\r\n";
  EXPECT_EQ(Cp437TextToUtf8(text), "\a\a■Err\tx\b\r\n");
  EXPECT_EQ(Cp437ToUtf8(text), "••■Err○x◘♪◙");
  EXPECT_EQ(Cp437TextToUtf8("\x1b\x0c"), "←♀");  // other controls stay glyphs
}

TEST(Cp437, Utf8InputUnknownAndMalformedBecomeQuestionMarks) {
  struct Case {
    const char* utf8;
    const char* cp437;
  };
  const Case cases[] = {
      {"Grüße", "Gr\x81\xE1" "e"},
      {"β μ", "\xE1 \xE6"},      // the PC's letters for beta and mu
      {"5€", "5?"},              // no euro in the code page
      {"a\xC3", "a?"},           // cut off at the end
      {"\xC3" "A", "?A"},        // cut short by a plain byte, which stays
      {"a\xC0\x80" "b", "a?b"},  // overlong
      {"\x80x", "?x"},           // stray continuation byte
      {"\xF0\x9F\x98\x80", "?"}, // outside the code page
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

}  // namespace
}  // namespace vek
