#include "platform/files/file_sharing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <utility>

#include "platform/files/file_io.h"
#include "platform/files/file_resolver.h"

namespace vek {
namespace {

uint8_t g_open_mode = 2;

// ---------------------------------------------------------------------------
// Sharing modes between processes.
//
// Every open holds shared OFD locks on marker bytes far past any real data:
// one byte says "open for reading", one "open for writing", one "denies
// reading", one "denies writing". After taking its own markers an open looks
// for another open description's conflicting marker and gives up (DOS error
// 5) when it finds one. Taking before looking means two racing opens may both
// give up, but never both succeed. Compatibility mode shares like deny-none.
// ---------------------------------------------------------------------------
constexpr off_t kHasRead = kShareMarkerBase;
constexpr off_t kHasWrite = kShareMarkerBase + 1;
constexpr off_t kDeniesRead = kShareMarkerBase + 2;
constexpr off_t kDeniesWrite = kShareMarkerBase + 3;

struct Sharing {
  bool read = false;
  bool write = false;
  bool deny_read = false;
  bool deny_write = false;
};

// Decodes an open-mode byte; false for access or sharing codes DOS rejects.
bool DecodeMode(uint8_t mode, Sharing& out) {
  switch (mode & 0x07) {
    case 0: out.read = true; break;
    case 1: out.write = true; break;
    case 2: out.read = out.write = true; break;
    default: return false;
  }
  switch ((mode >> 4) & 0x07) {
    case 0:  // compatibility
    case 4: break;  // deny none
    case 1: out.deny_read = out.deny_write = true; break;
    case 2: out.deny_write = true; break;
    case 3: out.deny_read = true; break;
    default: return false;
  }
  return true;
}

struct flock ByteRange(short type, off_t start, off_t len) {
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;  // required by OFD locks
  return fl;
}

void HoldMarker(int fd, off_t at) {
  struct flock fl = ByteRange(F_RDLCK, at, 1);
  fcntl(fd, F_OFD_SETLK, &fl);  // where locks do not work, sharing is not enforced
}

bool OthersHoldMarker(int fd, off_t at) {
  struct flock fl = ByteRange(F_WRLCK, at, 1);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// Takes the markers of `s` on `fd`; false when another open refuses it or is
// refused by it.
bool ClaimSharing(int fd, const Sharing& s) {
  if (s.read) HoldMarker(fd, kHasRead);
  if (s.write) HoldMarker(fd, kHasWrite);
  if (s.deny_read) HoldMarker(fd, kDeniesRead);
  if (s.deny_write) HoldMarker(fd, kDeniesWrite);
  return !((s.read && OthersHoldMarker(fd, kDeniesRead)) ||
           (s.write && OthersHoldMarker(fd, kDeniesWrite)) ||
           (s.deny_read && OthersHoldMarker(fd, kHasRead)) ||
           (s.deny_write && OthersHoldMarker(fd, kHasWrite)));
}

}  // namespace

uint8_t CurrentOpenMode() { return g_open_mode; }
void SetOpenMode(uint8_t mode) { g_open_mode = mode; }

int OpenShared(const std::string& path, uint8_t mode, bool create, int& fd_out,
               std::string* opened) {
  fd_out = -1;
  Sharing s;
  if (!DecodeMode(mode, s)) return 12;
  if (create) s.write = true;
  // Write access opens read/write: the markers are read locks, which need it.
  int flags = (s.write ? O_RDWR : O_RDONLY) | (create ? O_CREAT : 0);
  int fd = -1;
  if (int err = OpenNamedFile(path, flags, fd, opened); err != 0) return err;
  if (!ClaimSharing(fd, s)) {
    close(fd);
    return 5;
  }
  if (create && ftruncate(fd, 0) != 0) {
    int err = WriteError(fd, errno);
    close(fd);
    return err;
  }
  fd_out = fd;
  return 0;
}

bool ShareInstalled() {
  char name[] = "./.vekshare.XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return false;
  struct flock lock = ByteRange(F_WRLCK, 0, 1);
  struct flock unlock = ByteRange(F_UNLCK, 0, 1);
  bool ok = fcntl(fd, F_OFD_SETLK, &lock) == 0 && fcntl(fd, F_OFD_SETLK, &unlock) == 0;
  close(fd);
  unlink(name);
  return ok;
}

bool LockByteRange(int fd, int64_t start, int64_t len, bool lock) {
  // A zero length would mean "to the end of the file", markers included.
  if (fd < 0 || start < 0 || len <= 0 || start + len > kShareMarkerBase) return false;
  struct flock fl = ByteRange(lock ? F_WRLCK : F_UNLCK, static_cast<off_t>(start),
                       static_cast<off_t>(len));
  return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

namespace {

// The files and directories this process holds a FileLock on, by device
// and inode: a directory lock taken inside one of them is held already
// (a second flock of it from this process would wait for ever).
std::set<std::pair<dev_t, ino_t>>& HeldFileLocks() {
  static std::set<std::pair<dev_t, ino_t>> held;
  return held;
}

std::pair<dev_t, ino_t> IdentityOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

}  // namespace

DirectoryLock::DirectoryLock(const std::string& dir) {
  fd_ = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  if (HeldFileLocks().count(IdentityOf(fd_)) != 0) {
    held_ = true;  // this process holds it whole for its run
    return;
  }
  int r;
  do {
    r = flock(fd_, LOCK_EX);
  } while (r != 0 && errno == EINTR);
  held_ = r == 0;
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) close(fd_);  // closing releases the lock
}

FileLock::FileLock(const std::string& path) {
  fd_ = open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  int r;
  do {
    r = flock(fd_, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  held_ = r == 0;
  if (held_) HeldFileLocks().insert(IdentityOf(fd_));
}

FileLock::~FileLock() {
  if (held_) HeldFileLocks().erase(IdentityOf(fd_));
  if (fd_ >= 0) close(fd_);  // closing releases the lock
}

}  // namespace vek
