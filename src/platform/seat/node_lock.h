// A node number held for a session's life: an exclusive flock on the lock
// file nodeN.lock in the seat directory, the same lock a node's seat holds.
// The kernel drops it when the door ends, however it ends, so a number a
// killed door held is free again at once.
#pragma once

#include <string>

namespace vek {

class NodeLock {
 public:
  NodeLock() = default;
  ~NodeLock() { Release(); }
  NodeLock(NodeLock&& other) noexcept;
  NodeLock& operator=(NodeLock&& other) noexcept;
  NodeLock(const NodeLock&) = delete;
  NodeLock& operator=(const NodeLock&) = delete;

  // Takes the lock of node `node` in the seat directory `dir_fd`; not held
  // (and why) when another running door holds it (`busy` is then set) or
  // the file cannot be had.
  static NodeLock Take(int dir_fd, int node, std::string* why, bool* busy = nullptr);
  // The lowest node from 1 to `last` that no running door holds, in the
  // door directory's seat directory; not held (and why) when all are taken
  // (`all_busy` is then set) or the seat directory cannot be had.
  static NodeLock TakeLowestFree(int last, std::string* why, bool* all_busy = nullptr);

  bool Held() const { return fd_ >= 0; }
  int Node() const { return node_; }
  void Release();

 private:
  int fd_ = -1;
  int node_ = 0;
};

}  // namespace vek
