#include "platform/files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>


namespace vek {
namespace {

// ---------------------------------------------------------------------------
// DOS error numbers.
//
//   errno                                   DOS   meaning
//   ENOENT                                    2   file not found (3 when the
//                                                 directory is missing, see
//                                                 OpenError)
//   ENOTDIR ENAMETOOLONG ELOOP                3   path not found
//   EMFILE ENFILE                             4   too many open files
//   EACCES EPERM EISDIR EAGAIN EWOULDBLOCK    5   access denied (EAGAIN is
//   EBUSY ETXTBSY EEXIST ENOTEMPTY ENOLCK         a lock or sharing refusal)
//   EBADF                                     6   invalid handle
//   ENOMEM                                    8   insufficient memory
//   EINVAL                                   12   invalid access code
//   ENODEV ENXIO                             15   invalid drive
//   EXDEV                                    17   not on the same drive
//   ENOSYS EOPNOTSUPP                         1   invalid function
//   ESPIPE                                  156   seek error
//   ENOSPC EDQUOT EFBIG                     101   write error / disk full
//   EROFS                                   150   write-protected
//   EIO and anything else             100 / 101   read or write error
// ---------------------------------------------------------------------------
struct ErrnoRow {
  int err;
  int dos;
};

constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, 2},  {ENOTDIR, 3},      {ENAMETOOLONG, 3}, {ELOOP, 3},    {EMFILE, 4},
    {ENFILE, 4},  {EACCES, 5},       {EPERM, 5},        {EISDIR, 5},   {EAGAIN, 5},
    {EWOULDBLOCK, 5}, {EBUSY, 5},    {ETXTBSY, 5},      {EEXIST, 5},   {ENOTEMPTY, 5},
    {ENOLCK, 5},  {EBADF, 6},        {ENOMEM, 8},       {EINVAL, 12},  {ENODEV, 15},
    {ENXIO, 15},  {EXDEV, 17},       {ENOSYS, 1},       {EOPNOTSUPP, 1}, {ESPIPE, 156},
    {ENOSPC, 101}, {EDQUOT, 101},    {EFBIG, 101},      {EROFS, 150},
};

// The errno behind the last failure told as a DOS error, for
// LastWriteFailedForRoom.
thread_local int last_write_errno = 0;

}  // namespace

bool LastWriteFailedForRoom() {
  return last_write_errno == ENOSPC || last_write_errno == EDQUOT || last_write_errno == EFBIG;
}

int DosErrorFromErrno(int err, bool writing) {
  last_write_errno = err;  // any failure told since says what the last one was
  for (const ErrnoRow& row : kErrnoTable)
    if (row.err == err) return row.dos;
  return writing ? 101 : 100;
}

int DosErrorFromErrno(int err) { return DosErrorFromErrno(err, false); }

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WorkingDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? buffer : ".";
}

int ChangeDirectory(const std::string& path) {
  return chdir(path.c_str()) == 0 ? 0 : DosErrorFromErrno(errno);
}

std::string ExecutableDirectory() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  const std::string path(buffer, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int OpenError(const std::string& path, int err) {
  if (err == ENOENT && !IsDirectory(DirectoryOf(path))) {
    last_write_errno = err;
    return 3;
  }
  return DosErrorFromErrno(err);
}

int WriteError(int fd, int err) {
  if (err == EBADF || err == EINVAL) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) return 5;
  }
  return DosErrorFromErrno(err, true);
}

int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WriteError(fd, errno);
    }
    if (n == 0) return 101;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace vek

namespace vek {

int WriteTempBeside(const std::string& target, std::string_view bytes, std::string& temp_out,
                    const std::string& mode_from) {
  static unsigned counter = 0;
  const std::string dir = DirectoryOf(target);
  const std::string base = BaseNameOf(target);
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp_out = JoinPath(dir, "." + base + "." + std::to_string(getpid()) + "." +
                                 std::to_string(counter++) + ".tmp");
    fd = open(temp_out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return OpenError(temp_out, errno);
  }
  if (fd < 0) return 5;
  struct stat st {};
  if (!mode_from.empty() && stat(mode_from.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  int err = WriteAll(fd, bytes.data(), bytes.size());
  if (err == 0 && fsync(fd) != 0) err = DosErrorFromErrno(errno, true);
  if (close(fd) != 0 && err == 0) err = DosErrorFromErrno(errno, true);
  if (err != 0) unlink(temp_out.c_str());
  return err;
}

void SyncDirectory(const std::string& dir) {
  int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  fsync(dfd);
  close(dfd);
}

bool EntryExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace vek
