/*
 * Places each record at its number times the record size and reads, writes, cuts or locks the file
 * there. Open and Create get the descriptor from OpenShared, and the other operations use it until
 * Close. Transfers name their own position, so no call depends on where an earlier one stopped.
 */
#include "platform/files/record_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/files/file_io.h"
#include "platform/files/file_sharing.h"

namespace vek {

RecordFile::~RecordFile() { Close(); }

int RecordFile::Open(const std::string& path, int record_size) {
  Close();
  if (record_size < 1) return 12;
  int err = OpenShared(path, CurrentOpenMode(), false, fd_, &path_);
  if (err != 0) return err;
  record_size_ = record_size;
  return 0;
}

int RecordFile::Create(const std::string& path, int record_size) {
  Close();
  if (record_size < 1) return 12;
  int err = OpenShared(path, CurrentOpenMode(), true, fd_, &path_);
  if (err != 0) return err;
  record_size_ = record_size;
  return 0;
}

int32_t RecordFile::RecordCount() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
  // A file of 1050 bytes with 100-byte records counts 10; the cap keeps a huge file from
  // overflowing the 32-bit result.
  return static_cast<int32_t>(std::min<off_t>(st.st_size / record_size_, INT32_MAX));
}

int RecordFile::Read(int32_t index, std::vector<uint8_t>& out) const {
  if (fd_ < 0) return 103;
  // Zeroed first, so after a 100 the bytes past a short record's end are 0, not leftovers of an
  // earlier read.
  out.assign(static_cast<size_t>(record_size_), 0);
  if (index < 0) return 100;
  off_t at = static_cast<off_t>(index) * record_size_;
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = pread(fd_, out.data() + got, out.size() - got, at + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    if (n == 0) return 100;  // missing or short record
    got += static_cast<size_t>(n);
  }
  return 0;
}

int RecordFile::Write(int32_t index, std::span<const uint8_t> bytes) {
  if (fd_ < 0) return 103;
  if (index < 0) return 101;
  // Widened before multiplying: record 3000000 of 1000 bytes starts at 3000000000, beyond a 32-bit
  // int.
  off_t at = static_cast<off_t>(index) * record_size_;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return WriteError(fd_, errno);
    }
    if (n == 0) return 101;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int RecordFile::Truncate(int32_t records) {
  if (fd_ < 0) return 103;
  // A negative count is taken as 0 and empties the file.
  if (ftruncate(fd_, static_cast<off_t>(std::max(records, 0)) * record_size_) != 0)
    return WriteError(fd_, errno);
  return 0;
}

void RecordFile::Close() {
  if (fd_ >= 0) close(fd_);  // closing the description drops its locks
  fd_ = -1;
}

bool RecordFile::StillInPlace() const {
  struct stat open_st {}, named_st {};
  // A rename leaves the descriptor on the old file, so the path is looked up afresh and device and
  // inode are compared.
  if (fd_ < 0 || fstat(fd_, &open_st) != 0 || stat(path_.c_str(), &named_st) != 0) return false;
  return open_st.st_dev == named_st.st_dev && open_st.st_ino == named_st.st_ino;
}

namespace {

// Applies the lock or unlock to the bytes of records first .. first+count-1.
bool RecordLock(RecordFile& file, int32_t first, int32_t count, bool lock) {
  if (!file.IsOpen() || first < 0 || count <= 0) return false;
  const int64_t size = file.RecordSize();
  // With 100-byte records, first 5 and count 2 cover bytes 500 to 699; the 64-bit size keeps the
  // products from overflowing.
  return LockByteRange(file.Fd(), first * size, count * size, lock);
}

}  // namespace

bool LockRecords(RecordFile& file, int32_t first, int32_t count) {
  return RecordLock(file, first, count, true);
}

bool UnlockRecords(RecordFile& file, int32_t first, int32_t count) {
  return RecordLock(file, first, count, false);
}

}  // namespace vek
