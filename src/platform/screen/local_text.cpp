/*
 * Converts CP437 text to UTF-8 and writes it straight to a descriptor, retrying until all of it is
 * out or a write fails.
 */
#include "platform/screen/local_text.h"

#include <errno.h>
#include <unistd.h>

#include <string>

#include "platform/screen/cp437.h"
#include "platform/screen/tty.h"

namespace vek {
namespace {

// A write may take only part of the bytes, so the loop resumes after those already taken; an
// interrupted write is repeated.
void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to report a failed report
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void WriteLocalText(std::string_view cp437, int fd) { WriteAll(fd, Cp437TextToUtf8(cp437)); }

void WriteLocalLine(std::string_view cp437, int fd) {
  std::string bytes = Cp437TextToUtf8(cp437);
  bytes += IsTerminal(fd) ? "\r\n" : "\n";
  WriteAll(fd, bytes);
}

}  // namespace vek
