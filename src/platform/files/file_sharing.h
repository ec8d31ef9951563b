// DOS file sharing between processes: the open-mode byte with its access and
// sharing bits, mapped onto open-file-description locks, the SHARE check,
// and a lock on a whole directory for work that renames its entries.
#pragma once

#include <cstdint>
#include <string>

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

// Opens `path` (resolved, never blocking, see file_resolver.h) as the
// open-mode byte says, with write access forced for a create, honouring
// other opens' sharing. A create truncates only once the open is admitted.
// Returns 0 and the descriptor, or a DOS error number; `opened`, when given,
// receives the path that was opened.
int OpenShared(const std::string& path, uint8_t mode, bool create, int& fd_out,
               std::string* opened = nullptr);

// True when byte-range locks work on a file in the current directory.
bool ShareInstalled();

// Sharing markers live at this offset and above; record locks stay below.
inline constexpr int64_t kShareMarkerBase = int64_t{1} << 62;

// Applies a non-blocking write lock (or unlock) to bytes start .. start+len-1
// of `fd`, never reaching the sharing markers; false when refused.
bool LockByteRange(int fd, int64_t start, int64_t len, bool lock);

// Holds an exclusive lock on a directory while it lives (waiting for it),
// so processes that move and create entries there take turns. A directory
// this process holds a FileLock on is held already.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& dir);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// Holds an exclusive lock on an existing file (its name resolved as every
// named file's is) while it lives, without
// waiting: Held() is false when another process holds it (or the file will
// not open). Processes that must not run at the same time take turns on it.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace vek
