// Text files whose opens honour the current open mode (DOS sharing).
#pragma once

#include <string>
#include <string_view>

namespace vek {

// A text file whose opens honour the current open mode: read in 64 KB
// pieces, written through a 128-byte buffer (nothing reaches the file before
// the buffer is full or the file is closed); append cuts at a Ctrl-Z in the
// last 128 bytes. Names are resolved and opened as every named file's are
// (file_resolver.h).
class SharedTextFile {
 public:
  SharedTextFile() = default;
  ~SharedTextFile();
  SharedTextFile(const SharedTextFile&) = delete;
  SharedTextFile& operator=(const SharedTextFile&) = delete;

  void AssignShared(const std::string& name);
  int Reset();    // open for reading
  int Rewrite();  // create or truncate, for writing (the mode's sharing bits apply)
  int Append();   // open for writing at the end
  // Reads one line without its CR LF; sets eof when nothing was left.
  int ReadLine(std::string& line);
  bool Eof();
  int Write(std::string_view text);
  int WriteLn(std::string_view text) ;
  int Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int FlushBuffer();
  std::string name_;
  int fd_ = -1;
  bool output_ = false;
  std::string buffer_;
  size_t pos_ = 0;
  bool eof_ = false;
};

}  // namespace vek
