#include "transport/file_moves.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/files.h"

namespace vek {
namespace {

constexpr int kCopyFailed = 1;
constexpr int kDiskFull = 98;

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The DOS error number of a failed lookup: "path not found" when the
// directory is missing too, else "file not found" and the like.
int LookupError(const std::string& path, int err) {
  if (err == ENOENT) {
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (!DirectoryExists(dir)) return 3;
  }
  return DosErrorFromErrno(err);
}

// Reads exactly `size` bytes; false on an error or an early end.
bool ReadFully(int fd, char* data, size_t size) {
  while (size > 0) {
    ssize_t n = read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Writes all bytes; 0, kDiskFull when the disk is full, else kCopyFailed.
int WriteFully(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && (errno == ENOSPC || errno == EDQUOT))) return kDiskFull;
    if (n < 0) return kCopyFailed;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int CopyContents(int in, int out, off_t length, const std::function<void(size_t)>& on_piece) {
  std::vector<char> piece(kCopyPieceSize);
  off_t left = length;
  while (left > 0) {
    size_t size = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(kCopyPieceSize)));
    if (!ReadFully(in, piece.data(), size)) return kCopyFailed;
    if (int rc = WriteFully(out, piece.data(), size)) return rc;
    if (on_piece) on_piece(size);
    left -= static_cast<off_t>(size);
  }
  return 0;
}

// Deletes the entries of `dir`; subdirectories are emptied the same way and
// removed when `remove_dirs`. Symbolic links are deleted, never followed.
bool DeleteEntries(const std::string& dir, bool remove_dirs) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  bool ok = true;
  for (const std::string& name : names) {
    std::string path = dir == "/" ? "/" + name : dir + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      ok = false;
    } else if (S_ISDIR(st.st_mode)) {
      ok = DeleteEntries(path, remove_dirs) && ok;
      if (remove_dirs && rmdir(path.c_str()) != 0) ok = false;
    } else if (unlink(path.c_str()) != 0) {
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int CopyFile(const std::string& source, const std::string& target,
             const std::function<void(size_t)>& on_piece) {
  struct stat from {};
  if (stat(source.c_str(), &from) != 0) return LookupError(source, errno);
  struct stat to {};
  if (stat(target.c_str(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino)
    return kCopyFailed;  // one file under two names: truncating it would lose it
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return kCopyFailed;
  // Normal attributes: the file mode the user's umask gives.
  int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    close(in);
    return kCopyFailed;
  }
  int rc = CopyContents(in, out, from.st_size, on_piece);
  if (close(in) != 0 && rc == 0) rc = kCopyFailed;
  if (close(out) != 0 && rc == 0) rc = kCopyFailed;
  if (rc != 0) unlink(target.c_str());  // no half copy is left to be taken for the whole
  return rc;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void DeleteIfExists(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(path.c_str());
}

bool DeleteTree(const std::string& dir) {
  std::string path = WithoutTrailingSlash(dir);
  if (path.empty() || !DeleteEntries(path, true)) return false;
  return path == "/" || rmdir(path.c_str()) == 0;
}

bool DeleteFilesInTree(const std::string& dir) {
  std::string path = WithoutTrailingSlash(dir);
  return !path.empty() && DeleteEntries(path, false);
}

bool MakePath(const std::string& dir) {
  constexpr int kTries = 4;
  std::string path = WithoutTrailingSlash(dir);
  if (path.empty()) return false;
  size_t pos = path[0] == '/' ? 1 : 0;
  for (;;) {
    size_t slash = path.find('/', pos);
    std::string prefix = path.substr(0, slash);
    for (int i = 0; i < kTries && !DirectoryExists(prefix); ++i) mkdir(prefix.c_str(), 0777);
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return DirectoryExists(path);
}

}  // namespace vek
