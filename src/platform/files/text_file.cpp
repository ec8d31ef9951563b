#include "platform/files/text_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/file_io.h"
#include "platform/files/file_sharing.h"

namespace vek {
namespace {

constexpr size_t kTextBufferSize = 128;
// A text file being read is taken in pieces this large: a long file shown to
// a caller costs a few reads, not one per 128 bytes.
constexpr size_t kTextReadPiece = 64 * 1024;
constexpr char kCtrlZ = 0x1A;

}  // namespace

// --- SharedTextFile ---------------------------------------------------------

SharedTextFile::~SharedTextFile() {
  if (IsOpen()) Close();
}

void SharedTextFile::AssignShared(const std::string& name) {
  if (IsOpen()) Close();
  name_ = name;
}

int SharedTextFile::Reset() {
  if (IsOpen()) Close();
  int err = OpenShared(name_, CurrentOpenMode(), false, fd_);
  output_ = false;
  buffer_.clear();
  pos_ = 0;
  eof_ = false;
  return err;
}

int SharedTextFile::Rewrite() {
  if (IsOpen()) Close();
  // Created for writing; the sharing bits of the current mode still apply so
  // a file another node holds with deny-write is not truncated under it.
  uint8_t mode = static_cast<uint8_t>((CurrentOpenMode() & 0x70) | open_mode::kWrite);
  int err = OpenShared(name_, mode, true, fd_);
  output_ = true;
  buffer_.clear();
  pos_ = 0;
  eof_ = false;
  return err;
}

int SharedTextFile::Append() {
  if (IsOpen()) Close();
  output_ = true;
  buffer_.clear();
  pos_ = 0;
  eof_ = false;
  int err = OpenShared(name_, CurrentOpenMode(), false, fd_);
  if (err != 0) return err;
  // Cut the file at the first Ctrl-Z of its last 128 bytes, where an old
  // end-of-file mark would otherwise sit in front of the appended text.
  off_t size = lseek(fd_, 0, SEEK_END);
  if (size < 0) err = DosErrorFromErrno(errno);
  if (err == 0) {
    off_t start = std::max<off_t>(size - static_cast<off_t>(kTextBufferSize), 0);
    char tail[kTextBufferSize];
    ssize_t n = pread(fd_, tail, sizeof tail, start);
    if (n < 0) {
      err = DosErrorFromErrno(errno);
    } else {
      const char* z = std::find(tail, tail + n, kCtrlZ);
      if (z != tail + n && ftruncate(fd_, start + (z - tail)) != 0) err = WriteError(fd_, errno);
    }
  }
  if (err == 0 && lseek(fd_, 0, SEEK_END) < 0) err = DosErrorFromErrno(errno);
  if (err != 0) {
    close(fd_);
    fd_ = -1;
  }
  return err;
}

namespace {

// Refills an input buffer when it is used up: -1 at the end of the file or
// at a Ctrl-Z (DOS's end-of-file mark), else the next byte, not consumed.
int PeekInput(int fd, std::string& buffer, size_t& pos, int& err) {
  err = 0;
  if (pos >= buffer.size()) {
    buffer.resize(kTextReadPiece);
    ssize_t n;
    do {
      n = read(fd, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    buffer.resize(static_cast<size_t>(std::max<ssize_t>(n, 0)));
    pos = 0;
    if (n < 0) {
      err = DosErrorFromErrno(errno);
      return -1;
    }
    if (n == 0) return -1;
  }
  char c = buffer[pos];
  return c == kCtrlZ ? -1 : static_cast<unsigned char>(c);
}

}  // namespace

int SharedTextFile::ReadLine(std::string& line) {
  line.clear();
  if (!IsOpen()) return 103;
  if (output_) return 104;
  int err = 0;
  int c = PeekInput(fd_, buffer_, pos_, err);
  if (c < 0) {
    eof_ = true;
    return err;
  }
  size_t taken = 0;
  bool last_cr = false;
  while (c >= 0 && c != '\n') {
    // The rest of the line within the buffer, up to its LF or a Ctrl-Z; at
    // most 256 characters are kept (one spare for a CR).
    size_t end = buffer_.find('\n', pos_);
    if (end == std::string::npos) end = buffer_.size();
    if (const void* z = std::memchr(buffer_.data() + pos_, kCtrlZ, end - pos_)) {
      end = static_cast<size_t>(static_cast<const char*>(z) - buffer_.data());
    }
    size_t run = end - pos_;
    line.append(buffer_, pos_, std::min(run, 256 - std::min<size_t>(line.size(), 256)));
    taken += run;
    last_cr = buffer_[end - 1] == '\r';
    pos_ = end;
    c = PeekInput(fd_, buffer_, pos_, err);
    if (err != 0) return err;
  }
  if (c == '\n') ++pos_;
  if (last_cr && taken <= 256) line.pop_back();
  if (line.size() > 255) line.resize(255);  // a longer line loses its tail
  return 0;
}

bool SharedTextFile::Eof() {
  if (!IsOpen() || output_) return true;
  int err = 0;
  return PeekInput(fd_, buffer_, pos_, err) < 0;
}

int SharedTextFile::Write(std::string_view text) {
  if (!IsOpen()) return 103;
  if (!output_) return 105;
  while (!text.empty()) {
    size_t room = kTextBufferSize - buffer_.size();
    size_t part = std::min(room, text.size());
    buffer_.append(text.substr(0, part));
    text.remove_prefix(part);
    if (buffer_.size() == kTextBufferSize) {
      int err = FlushBuffer();
      if (err != 0) return err;
    }
  }
  return 0;
}

int SharedTextFile::WriteLn(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return Write(line);
}

int SharedTextFile::FlushBuffer() {
  int err = WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return err;
}

int SharedTextFile::Close() {
  if (!IsOpen()) return 103;
  int err = output_ ? FlushBuffer() : 0;
  if (close(fd_) != 0 && err == 0) err = DosErrorFromErrno(errno, output_);
  fd_ = -1;
  buffer_.clear();
  pos_ = 0;
  return err;
}

}  // namespace vek
