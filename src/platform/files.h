// Files as the door shares them between nodes: DOS-style open modes mapped
// onto open-file-description locks, record files with byte-range locks,
// whole-file replacement, and DOS error numbers for every failure.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

// DOS open-mode byte: bits 0-2 access, bits 4-6 sharing.
namespace open_mode {
constexpr uint8_t kRead = 0x00;
constexpr uint8_t kWrite = 0x01;
constexpr uint8_t kReadWrite = 0x02;
constexpr uint8_t kDenyAll = 0x10;
constexpr uint8_t kDenyWrite = 0x20;
constexpr uint8_t kDenyRead = 0x30;
constexpr uint8_t kDenyNone = 0x40;
}  // namespace open_mode

// The process-wide current open mode (2 at start). Its sharing bits hold
// between processes: deny-write refuses other writers and is refused while
// one exists, deny-read likewise for readers, deny-none (and compatibility,
// which shares the same way) never refuses anyone. A refusal is error 5.
uint8_t CurrentOpenMode();
void SetOpenMode(uint8_t mode);

// DOS error number for an errno value (2 file not found, 3 path not found,
// 4 too many open files, 5 access denied, 6 invalid handle, 100 read,
// 101 write / disk full, 150 read-only file system, ...).
int DosErrorFromErrno(int err);
// The same, for a failure while writing: an I/O error is then 101, not 100.
int DosErrorFromErrno(int err, bool writing);

// True when at least one directory entry matches the name or wildcard
// pattern (* and ? in the last component, letter case ignored); "dir/*.*"
// is true for any existing directory.
bool FileExists(const std::string& name_or_pattern);

// The actual path of `name` in `dir`, matched without regard to letter
// case; empty when there is none. For files a sysop or BBS supplies.
std::string FindFileNoCase(const std::string& dir, const std::string& name);

// The entry names of `dir` ("" = current directory) that match the DOS
// pattern (* and ?, letter case ignored; "*.*" also takes names without a
// dot), "." and ".." never, in byte order. Empty when it cannot be read.
std::vector<std::string> MatchingNames(const std::string& dir, const std::string& pattern);

// True when byte-range locks work on a file in the current directory.
bool ShareInstalled();

// A file of fixed-size records, record numbers from 0, opened with the
// current open mode. Every operation returns 0 or a DOS error number.
class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  int Open(const std::string& path, int record_size);    // existing file
  int Create(const std::string& path, int record_size);  // created or truncated
  bool IsOpen() const { return fd_ >= 0; }
  int RecordSize() const { return record_size_; }
  // Whole records in the file (a short tail does not count).
  int32_t RecordCount() const;
  // Reads record `index` into `out` (resized to the record size); 100 when
  // the record is missing or short.
  int Read(int32_t index, std::vector<uint8_t>& out) const;
  int Write(int32_t index, std::span<const uint8_t> bytes);
  // Cuts the file to `records` records.
  int Truncate(int32_t records);
  void Close();
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
  int record_size_ = 1;
  std::string path_;
};

// Non-blocking locks on bytes first*size .. (first+count)*size-1.
bool LockRecords(RecordFile& file, int32_t first, int32_t count);
bool UnlockRecords(RecordFile& file, int32_t first, int32_t count);

// Writes `bytes` to a temporary file in the same directory, flushes it and
// renames it over `path`, so a reader never sees a short or mixed file.
// Returns 0 or a DOS error number.
int ReplaceFile(const std::string& path, std::string_view bytes);

// Reads a whole file; returns 0 or a DOS error number.
int ReadWholeFile(const std::string& path, std::string& out);

// Creates one directory (mode 0777 less the umask); returns 0 or a DOS error
// number (5 when it already exists, 3 when its parent is missing).
int MakeDirectory(const std::string& path);

// A text file whose opens honour the current open mode: read in 64 KB
// pieces, written through a 128-byte buffer (nothing reaches the file before
// the buffer is full or the file is closed); append cuts at a Ctrl-Z in the
// last 128 bytes.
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

// Appends one CR LF line in a single write (open, append, close).
// Returns 0 or a DOS error number.
int AppendLine(const std::string& path, std::string_view line);

}  // namespace vek
