// Files of fixed-size records shared between nodes, with byte-range locks
// on records.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vek {

// A file of fixed-size records, record numbers from 0, opened (name
// resolved, never blocking) with the current open mode. Every operation
// returns 0 or a DOS error number.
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
  // The path that was opened (the name as found on disk).
  const std::string& Path() const { return path_; }
  // True while the name that was opened still leads to the open file (no
  // other process has moved or replaced it since).
  bool StillInPlace() const;

 private:
  int fd_ = -1;
  int record_size_ = 1;
  std::string path_;
};

// Non-blocking locks on bytes first*size .. (first+count)*size-1.
bool LockRecords(RecordFile& file, int32_t first, int32_t count);
bool UnlockRecords(RecordFile& file, int32_t first, int32_t count);

}  // namespace vek
