#include "platform/seat/node_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "platform/seat/seat_wire.h"

namespace vek {

NodeLock::NodeLock(NodeLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), node_(std::exchange(other.node_, 0)) {}

NodeLock& NodeLock::operator=(NodeLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    node_ = std::exchange(other.node_, 0);
  }
  return *this;
}

NodeLock NodeLock::Take(int dir_fd, int node, std::string* why, bool* busy) {
  NodeLock lock;
  if (busy != nullptr) *busy = false;
  std::string name = SeatSocketName(node) + ".lock";
  int fd = openat(dir_fd, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (why != nullptr) *why = name + ": " + std::strerror(errno);
    return lock;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    if (busy != nullptr) *busy = true;
    if (why != nullptr) *why = "node " + std::to_string(node) + " runs already";
    return lock;
  }
  lock.fd_ = fd;
  lock.node_ = node;
  return lock;
}

NodeLock NodeLock::TakeLowestFree(int last, std::string* why, bool* all_busy) {
  if (all_busy != nullptr) *all_busy = false;
  int dir_fd = OpenSeatDirectory(why);
  if (dir_fd < 0) return {};
  NodeLock lock;
  std::string failed;
  bool busy = true;
  // A lock file that cannot be opened at all will not open for the next
  // number either: only a busy number sends the search on.
  for (int node = 1; node <= last && busy && !lock.Held(); ++node)
    lock = Take(dir_fd, node, &failed, &busy);
  close(dir_fd);
  if (!lock.Held() && busy && all_busy != nullptr) *all_busy = true;
  if (!lock.Held() && why != nullptr)
    *why = busy ? "all " + std::to_string(last) + " nodes are in use" : failed;
  return lock;
}

void NodeLock::Release() {
  if (fd_ >= 0) close(fd_);  // drops the lock; the file stays for the node's next run
  fd_ = -1;
  node_ = 0;
}

}  // namespace vek
