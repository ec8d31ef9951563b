/*
 * Reads a named file whole and reports its permission bits, both through one descriptor, which is
 * closed on each way out.
 */
#include "platform/guards/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_io.h"
#include "platform/files/file_resolver.h"

namespace vek {

int ReadFileWithMode(const std::string& path, std::string& out, unsigned& mode_out) {
  out.clear();
  mode_out = 0;
  int fd = -1;
  if (int err = OpenNamedFile(path, O_RDONLY, fd); err != 0) return err;
  // The mode of what was opened, not of a name that may since point elsewhere.
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    return DosErrorFromErrno(err);
  }
  // Drops the file type bits: a regular file's 0100600 becomes 0600.
  mode_out = static_cast<unsigned>(st.st_mode) & 07777u;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      // Pieces already appended are discarded, so a failed read never passes for a short file;
      // mode_out keeps its value.
      out.clear();
      return DosErrorFromErrno(err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return 0;
}

}  // namespace vek
