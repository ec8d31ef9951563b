/*
 * Both directions of the character conversion rest on one table, indexed by byte, of the glyphs'
 * code points. Going to Unicode, a byte is looked up directly and AppendUtf8 encodes the result;
 * the string functions differ only in which bytes they pass through unconverted. Going back,
 * Utf8Decoder assembles code points from single bytes and CodePointToCp437 searches a sorted
 * reverse of the same table. The decoder holds state between bytes, so its special results have to
 * be told apart from code points before any lookup.
 */
#include "platform/screen/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vek {
namespace {

// The glyph of every byte as the PC's character generator drew it.
constexpr std::array<char32_t, 256> kGlyphs = {
    // 00h-1Fh: the PC's glyphs for the control codes.
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 20h-7Fh: ASCII, with the house at 7Fh.
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x2302,
    // 80h-AFh: accented letters, currency, punctuation.
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // B0h-DFh: shades, box drawing and blocks.
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // E0h-FFh: Greek letters and mathematical signs.
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

using Reverse = std::array<std::pair<char32_t, uint8_t>, 31 + 1 + 128 + 2>;

// Code points of 80h-FFh, the control glyphs and the house, sorted for lookup;
// beta and mu also find the letters the PC used for them.
Reverse BuildReverse() {
  // The entries fill the array exactly: 31 control glyphs, the house, 128 upper bytes and 2 extra
  // letters make 162. There is no bounds check, so another entry needs a larger size in Reverse.
  Reverse table{};
  size_t n = 0;
  // Starts at 1 because byte 0 shows as a space, and a space must convert back to 20h.
  for (int b = 1; b < 0x20; ++b) table[n++] = {kGlyphs[b], static_cast<uint8_t>(b)};
  table[n++] = {kGlyphs[0x7F], 0x7F};
  for (int b = 0x80; b < 0x100; ++b) table[n++] = {kGlyphs[b], static_cast<uint8_t>(b)};
  table[n++] = {0x03B2, 0xE1};  // β
  table[n++] = {0x03BC, 0xE6};  // μ
  // Pairs sort by code point first, which is the order the binary search in CodePointToCp437
  // relies on.
  std::sort(table.begin(), table.end());
  return table;
}

// The control characters that Cp437TextToUtf8 leaves to act on the terminal.
bool IsTextControl(uint8_t b) {
  return b == '\r' || b == '\n' || b == 0x07 || b == 0x08 || b == '\t';
}

}  // namespace

char32_t Cp437ToCodePoint(uint8_t byte) { return kGlyphs[byte]; }

// Code points below 80h skip the table, so 7Fh gives 7Fh, as does the house, 2302h, through the
// table.
int CodePointToCp437(char32_t code_point) {
  if (code_point < 0x80) return static_cast<int>(code_point);
  // Built once, at the first call that gets this far, and kept for the later ones.
  static const Reverse reverse = BuildReverse();
  // Byte 0 in the key sorts before any entry with the same code point, so the search lands on that
  // entry if there is one and otherwise on the next higher or the end.
  auto it = std::lower_bound(reverse.begin(), reverse.end(), std::pair<char32_t, uint8_t>{code_point, 0});
  if (it == reverse.end() || it->first != code_point) return -1;
  return it->second;
}

// The size of the code point picks one to four bytes; each byte after the first carries six bits.
// For example 2588h, the full block, becomes E2 96 88. Surrogates and values above 10FFFFh are not
// filtered here.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string Cp437GlyphUtf8(uint8_t byte) {
  std::string out;
  AppendUtf8(out, kGlyphs[byte]);
  return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char b : cp437) AppendUtf8(out, kGlyphs[b]);
  return out;
}

std::string Cp437TextToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char b : cp437) {
    // ESC is not among these, so it comes out as the arrow glyph and an escape sequence in the
    // text is shown, not obeyed.
    if (IsTextControl(b)) {
      out.push_back(static_cast<char>(b));
    } else {
      AppendUtf8(out, kGlyphs[b]);
    }
  }
  return out;
}

std::string Cp437StreamToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (unsigned char b : cp437) {
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      AppendUtf8(out, kGlyphs[b]);
    }
  }
  return out;
}

// A lead byte sets how many bytes must follow and the lowest value that length may encode; each
// continuation byte then shifts in six bits. E2 96 88 runs through 2h and 96h to 2588h.
char32_t Utf8Decoder::Feed(uint8_t byte) {
  if (needed_ > 0) {
    if ((byte & 0xC0) != 0x80) {
      // Dropping the pending character first means the same byte, fed again, is taken as a start
      // and cannot be cut short twice.
      needed_ = 0;
      return kCutShort;
    }
    value_ = (value_ << 6) | (byte & 0x3F);
    if (--needed_ > 0) return kNeedMore;
    // Checked only once the character is complete: C0 80 gives 0, below its minimum of 80h, so it
    // is overlong; ED A0 80 gives the surrogate D800h. The count is already 0, so the next byte
    // starts afresh.
    if (value_ < min_ || value_ > 0x10FFFF || (value_ >= 0xD800 && value_ <= 0xDFFF)) return kInvalid;
    return value_;
  }
  if (byte < 0x80) return byte;
  if ((byte & 0xE0) == 0xC0) {
    value_ = byte & 0x1F;
    needed_ = 1;
    min_ = 0x80;
  } else if ((byte & 0xF0) == 0xE0) {
    value_ = byte & 0x0F;
    needed_ = 2;
    min_ = 0x800;
  } else if ((byte & 0xF8) == 0xF0) {
    value_ = byte & 0x07;
    needed_ = 3;
    min_ = 0x10000;
  } else {
    // A lone continuation byte (80h-BFh) or F8h-FFh; nothing becomes pending.
    return kInvalid;
  }
  return kNeedMore;
}

std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  Utf8Decoder decoder;
  for (size_t i = 0; i < utf8.size(); ++i) {
    char32_t cp = decoder.Feed(static_cast<uint8_t>(utf8[i]));
    if (cp == Utf8Decoder::kNeedMore) continue;
    if (cp == Utf8Decoder::kCutShort) {
      out.push_back('?');
      // A cut needs an earlier byte, so i is at least 1 here. E2 41 gives "?A": the 41h is read
      // twice but written once.
      --i;  // the byte starts afresh
      continue;
    }
    int b = cp == Utf8Decoder::kInvalid ? -1 : CodePointToCp437(cp);
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  // Input that ends inside a character gives one '?' for the whole unfinished piece.
  if (decoder.Pending()) out.push_back('?');
  return out;
}

}  // namespace vek
