/*
 * Walks a view of a text file's bytes with one position that only moves forward. Every read
 * finishes its line through ReadText, so the next one starts on a fresh line or at the end. The
 * bytes are not copied and must outlive the reader. Once set, the failure flag stays set.
 */
#include "text/text_reader.h"

namespace vek {

TextReader::TextReader(std::string_view bytes) : bytes_(bytes) {
  // A Ctrl-Z marks the end of a DOS text file.
  size_t eof = bytes_.find('\x1A');
  if (eof != std::string_view::npos) bytes_ = bytes_.substr(0, eof);
}

bool TextReader::AtLineEnd() const {
  return AtEnd() || bytes_[pos_] == '\r' || bytes_[pos_] == '\n';
}

// CR LF is taken as one line end, but CR CR as two, which keeps the empty line between them.
void TextReader::SkipLineEnd() {
  if (AtEnd()) return;
  if (bytes_[pos_] == '\r') {
    ++pos_;
    if (!AtEnd() && bytes_[pos_] == '\n') ++pos_;
  } else if (bytes_[pos_] == '\n') {
    ++pos_;
  }
}

std::string TextReader::ReadText() {
  std::string line;
  while (!AtLineEnd()) {
    // Characters past the limit are dropped while the position still advances, so the next read
    // does not start inside this line.
    if (line.size() < 255) line.push_back(bytes_[pos_]);
    ++pos_;
  }
  SkipLineEnd();
  return line;
}

int32_t TextReader::ReadNumber() {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!AtEnd() && is_space(bytes_[pos_])) ++pos_;
  if (AtEnd()) return 0;
  size_t start = pos_;
  while (!AtEnd() && !is_space(bytes_[pos_])) ++pos_;
  std::string_view token = bytes_.substr(start, pos_ - start);
  // Moving on before the checks leaves the reader on the next line even when the number is
  // refused. The token views the file's bytes, so it stays valid.
  ReadText();  // the rest of the line

  bool negative = false;
  size_t i = 0;
  if (token[0] == '+' || token[0] == '-') {
    negative = token[0] == '-';
    i = 1;
  }
  if (i == token.size()) {
    failed_ = true;
    return 0;
  }
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  int64_t value = 0;
  for (; i < token.size() && is_digit(token[i]); ++i) {
    value = value * 10 + (token[i] - '0');
    // Checking at each digit keeps the 64-bit value from overflowing. 2147483648 passes here
    // because it is valid after a minus sign; the range check at the end refuses it without one.
    if (value > int64_t{1} << 31) {
      failed_ = true;
      return 0;
    }
  }
  // Some writers put a count with a decimal fraction ("32760.00"); the
  // fraction is dropped. Anything else after the digits spoils the number.
  bool digits_before = i > 0 && is_digit(token[i - 1]);
  // At least one digit must follow the point: "12.50" gives 12, while "12." and ".5" fail.
  if (digits_before && i + 1 < token.size() && token[i] == '.') {
    size_t fraction = i + 1;
    while (fraction < token.size() && is_digit(token[fraction])) ++fraction;
    if (fraction == token.size()) i = fraction;
  }
  if (!digits_before || i != token.size()) {
    failed_ = true;
    return 0;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) {
    failed_ = true;
    return 0;
  }
  return static_cast<int32_t>(value);
}

int16_t TextReader::ReadPortDigit() {
  std::string line = ReadText();
  if (line.size() < 4 || line[3] < '0' || line[3] > '9') return 0;
  return static_cast<int16_t>(line[3] - '0');
}

}  // namespace vek
