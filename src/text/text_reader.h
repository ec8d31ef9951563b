// Reads the lines of a small text file (drop files, configuration files) the
// way BBS-written files are read: whole text lines, numbers that may sit past
// empty lines, and the port digit of a "COMn" line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/whole_file.h"  // LoadTextFile

namespace vek {

// A cursor over the bytes of a text file. Line ends are CR LF, LF or a lone
// CR; a Ctrl-Z ends the file, as DOS text files do. A failed number read
// sets Failed() and later reads still move on, so a caller can finish its
// reads and check once.
class TextReader {
 public:
  explicit TextReader(std::string_view bytes);

  // The line up to its end, at most 255 characters (the rest of a longer
  // line is skipped); empty at the end of the file.
  std::string ReadText();
  // Skips one line.
  void SkipLine() { ReadText(); }
  // A signed decimal number: blanks, tabs and line ends before it are
  // skipped (so an empty line takes its number from the next one), the
  // number ends at a blank, a tab or the line end, and the rest of its line
  // is skipped. A decimal fraction after the digits ("32760.00") is dropped.
  // Not a number, or beyond 32 bits, sets Failed() and gives 0; the end of
  // the file gives 0.
  int32_t ReadNumber();
  // The line as text, its fourth character as a decimal digit ("COM2:"
  // gives 2); 0 when that character is missing or not a digit.
  int16_t ReadPortDigit();

  bool Failed() const { return failed_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }

 private:
  bool AtLineEnd() const;
  void SkipLineEnd();

  std::string_view bytes_;
  size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace vek
