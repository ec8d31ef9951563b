#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/ascii_case.h"
#include "platform/files/file_io.h"
#include "platform/files/file_resolver.h"
#include "platform/files/file_sharing.h"

namespace vek {

namespace {

// The temporary file `temp` renamed over `target` (the name itself, so a
// link there is replaced, not followed), the rename made durable; on a
// failure the temporary file goes and the DOS error number is given.
int RenameOver(const std::string& temp, const std::string& target) {
  if (rename(temp.c_str(), target.c_str()) != 0) {
    const int err = DosErrorFromErrno(errno, true);
    unlink(temp.c_str());
    return err;
  }
  // Make the rename itself durable; a failure here loses nothing already read.
  SyncDirectory(DirectoryOf(target));
  return 0;
}

}  // namespace

int ReplaceFile(const std::string& path, std::string_view bytes, FollowLinks follow) {
  // A symbolic link is written through, as a rewrite in place would be,
  // unless the caller says otherwise: then the rename replaces the link.
  std::string target = ResolvePath(path);
  struct stat st {};
  const bool is_link = lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (is_link && follow == FollowLinks::kYes) {
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  std::string temp;
  // Keeps the old permissions (a link's target's are not taken).
  int err = WriteTempBeside(target, bytes, temp, is_link && follow == FollowLinks::kNo ? "" : target);
  if (err != 0) return err;
  return RenameOver(temp, target);
}

int ReplaceFileAsNamed(const std::string& path, std::string_view bytes) {
  const std::string target = ResolvePath(path);
  struct stat st {};
  // The old file's permissions only from a regular file, never a link's target.
  const bool regular = lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  std::string temp;
  int err = WriteTempBeside(target, bytes, temp, regular ? target : std::string());
  if (err != 0) return err;
  return RenameOver(temp, target);
}

namespace {

// Reads what is left of an open file into `out` and closes it; returns 0 or
// the errno of the failed read or close.
int ReadToEndAndClose(int fd, std::string& out) {
  char buf[8192];
  int failure = 0;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  if (close(fd) != 0 && failure == 0) failure = errno;
  return failure;
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  int fd = -1;
  if (int err = OpenNamedFile(path, O_RDONLY, fd); err != 0) return err;
  if (int failure = ReadToEndAndClose(fd, out); failure != 0) {
    out.clear();
    return DosErrorFromErrno(failure);
  }
  return 0;
}

TextLoad LoadTextFile(const std::string& path, std::string& out) {
  out.clear();
  int fd = -1;
  if (OpenNamedFile(path, O_RDONLY, fd) != 0) return TextLoad::kOpenFailed;
  return ReadToEndAndClose(fd, out) == 0 ? TextLoad::kOk : TextLoad::kReadFailed;
}

PieceReader::~PieceReader() {
  if (fd_ >= 0) close(fd_);
}

int PieceReader::Open(const std::string& path) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  return OpenNamedFile(path, O_RDONLY, fd_);
}

std::ptrdiff_t PieceReader::Read(void* data, size_t size) {
  for (;;) {
    ssize_t n = read(fd_, data, size);
    if (n >= 0 || errno != EINTR) return n < 0 ? -1 : n;
  }
}

int MakeDirectory(const std::string& path, int mode) {
  if (mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) return 0;
  return errno == ENOENT ? 3 : DosErrorFromErrno(errno, true);
}

int AppendLine(const std::string& path, std::string_view line, FollowLinks follow) {
  int fd = -1;
  const int flags = O_WRONLY | O_APPEND | O_CREAT | (follow == FollowLinks::kNo ? O_NOFOLLOW : 0);
  if (int err = OpenNamedFile(path, flags, fd); err != 0) return err;
  std::string data(line);
  data += "\r\n";
  int err = 0;
  ssize_t n;
  do {
    n = write(fd, data.data(), data.size());  // one write, so other nodes' lines never split it
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    err = WriteError(fd, errno);
  } else if (static_cast<size_t>(n) != data.size()) {
    err = 101;
  }
  if (close(fd) != 0 && err == 0) err = DosErrorFromErrno(errno, true);
  return err;
}

int WriteUniqueFile(const std::string& prefix, std::string_view bytes, std::string& path_out) {
  path_out = prefix + "XXXXXX";
  int fd = mkstemp(path_out.data());
  if (fd < 0) {
    path_out.clear();
    return DosErrorFromErrno(errno, true);
  }
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);  // mkstemp's own mode would keep it from everyone else
  int err = WriteAll(fd, bytes.data(), bytes.size());
  if (close(fd) != 0 && err == 0) err = DosErrorFromErrno(errno, true);
  if (err != 0) {
    unlink(path_out.c_str());
    path_out.clear();
  }
  return err;
}

namespace {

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

// Writes all bytes; kDiskFull when the disk is full.
CopyEnd WriteFully(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))) {
      if (n < 0) DosErrorFromErrno(errno, true);  // remembered for LastWriteFailedForRoom
      return CopyEnd::kDiskFull;
    }
    if (n < 0) return CopyEnd::kFailed;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return CopyEnd::kCopied;
}

CopyEnd CopyContents(int in, int out, off_t length, size_t piece_size,
                     const std::function<void(size_t)>& on_piece) {
  piece_size = std::max<size_t>(piece_size, 1);
  std::vector<char> piece(piece_size);
  off_t left = length;
  while (left > 0) {
    size_t size = static_cast<size_t>(std::min<off_t>(left, static_cast<off_t>(piece_size)));
    if (!ReadFully(in, piece.data(), size)) return CopyEnd::kFailed;
    if (CopyEnd end = WriteFully(out, piece.data(), size); end != CopyEnd::kCopied) return end;
    if (on_piece) on_piece(size);
    left -= static_cast<off_t>(size);
  }
  return CopyEnd::kCopied;
}

}  // namespace

CopyResult CopyInPieces(const std::string& source, const std::string& target, size_t piece_size,
                        const std::function<void(size_t)>& on_piece) {
  CopyResult result;
  struct stat from {};
  if (stat(source.c_str(), &from) != 0) {
    result.end = CopyEnd::kNoSource;
    result.lookup_error = OpenError(source, errno);
    return result;
  }
  struct stat to {};
  if (stat(target.c_str(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino) {
    result.end = CopyEnd::kSameFile;  // one file under two names: emptying it would lose it
    return result;
  }
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    result.end = CopyEnd::kFailed;
    return result;
  }
  // Never through a link planted under the target's name.
  int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (out < 0) {
    close(in);
    result.end = CopyEnd::kFailed;
    return result;
  }
  result.end = CopyContents(in, out, from.st_size, piece_size, on_piece);
  if (close(in) != 0 && result.end == CopyEnd::kCopied) result.end = CopyEnd::kFailed;
  if (close(out) != 0 && result.end == CopyEnd::kCopied) result.end = CopyEnd::kFailed;
  if (result.end != CopyEnd::kCopied) unlink(target.c_str());
  return result;
}

namespace {

// The stem of a file name (up to its last dot) and the extensions a damaged
// copy may take, in order: BAD, BA1-BA9, B10-B99.
std::string StemOf(const std::string& base) {
  size_t dot = base.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

std::string DamagedExtension(int n) {
  if (n == 0) return "BAD";
  if (n < 10) return "BA" + std::to_string(n);
  return "B" + std::to_string(n);
}

// Renames `from` to `to` only while `to` is free. Where the file system
// cannot say so atomically, the caller's directory lock keeps other doors
// out between the look and the rename.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (EntryExists(to)) return EEXIST;
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

SetAsideResult SetAsideDamaged(const std::string& path,
                               const std::function<bool(const std::string&)>& damaged) {
  SetAsideResult result;
  const std::string dir = DirectoryOf(path);
  DirectoryLock lock(dir);
  const std::string found = ResolvePath(path);
  if (!EntryExists(found)) return result;  // kGone: another process dealt with it
  if (!damaged(found)) {
    result.outcome = SetAside::kNotDamaged;
    return result;
  }
  const std::string stem = StemOf(BaseNameOf(found));
  for (int n = 0; n < 100; ++n) {
    const std::string name = stem + "." + DamagedExtension(n);
    if (!FindFileNoCase(dir, name).empty()) continue;  // an earlier copy stays
    const std::string target = JoinPath(dir, name);
    int err = RenameNoReplace(found, target);
    if (err == EEXIST) continue;
    if (err != 0) {
      result.error = DosErrorFromErrno(err, true);
      return result;
    }
    SyncDirectory(dir);
    result.outcome = SetAside::kMoved;
    result.kept_as = target;
    return result;
  }
  result.error = 5;  // every name is taken
  return result;
}

bool IsSetAsideName(std::string_view name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = UpperCase(name.substr(dot + 1));
  for (int n = 0; n < 100; ++n)
    if (extension == DamagedExtension(n)) return true;
  return false;
}

}  // namespace vek
