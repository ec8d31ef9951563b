#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_io.h"
#include "platform/file_resolver.h"

namespace vek {

int ReplaceFile(const std::string& path, std::string_view bytes) {
  // A symbolic link is written through, as a rewrite in place would be.
  std::string target = ResolvePath(path);
  struct stat st {};
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // For a dangling link realpath gives null; target then stays as it was and the rename acts on
    // the link itself.
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  std::string temp;
  int err = WriteTempBeside(target, bytes, temp, target);  // keeps the old permissions
  if (err != 0) return err;
  if (rename(temp.c_str(), target.c_str()) != 0) {
    // errno is translated before unlink runs, since that call can overwrite it.
    err = DosErrorFromErrno(errno, true);
    unlink(temp.c_str());
    return err;
  }
  // Make the rename itself durable; a failure here loses nothing already read.
  SyncDirectory(DirectoryOf(target));
  return 0;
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
    // Bytes read before the failure are dropped, so part of a file is not taken for the whole;
    // LoadTextFile leaves them in place.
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

int MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  return errno == ENOENT ? 3 : DosErrorFromErrno(errno, true);
}

int AppendLine(const std::string& path, std::string_view line) {
  int fd = -1;
  if (int err = OpenNamedFile(path, O_WRONLY | O_APPEND | O_CREAT, fd); err != 0) return err;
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
    // A short write is reported rather than continued, because another node's line could come
    // between the two parts.
    err = 101;
  }
  if (close(fd) != 0 && err == 0) err = DosErrorFromErrno(errno, true);
  return err;
}

}  // namespace vek
