/*
 * Drops negative descriptors, polls the rest for input and turns poll's result into a WaitResult;
 * the list overload forwards to the span one.
 */
#include "platform/process/wait.h"

#include <errno.h>
#include <poll.h>

#include <vector>

namespace vek {

WaitResult WaitForInput(std::span<const int> fds, int timeout_ms) {
  std::vector<pollfd> polls;
  polls.reserve(fds.size());
  for (int fd : fds) {
    if (fd >= 0) polls.push_back(pollfd{fd, POLLIN, 0});
  }
  int r = poll(polls.data(), polls.size(), timeout_ms);
  if (r < 0) return errno == EINTR ? WaitResult::kInterrupted : WaitResult::kTimeout;
  // A hang-up also counts as ready, since poll reports it without being asked.
  return r == 0 ? WaitResult::kTimeout : WaitResult::kReady;
}

WaitResult WaitForInput(std::initializer_list<int> fds, int timeout_ms) {
  return WaitForInput(std::span<const int>(fds.begin(), fds.size()), timeout_ms);
}

}  // namespace vek
