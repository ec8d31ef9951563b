// Waiting for input on descriptors.
#pragma once

#include <initializer_list>
#include <span>

namespace vek {

enum class WaitResult {
  kReady,        // a descriptor can be read (or has hung up)
  kTimeout,      // the time passed without input
  kInterrupted,  // a signal arrived: the caller looks at what it recorded
};

// Waits until one of the descriptors has input, the timeout passes (-1:
// none) or a signal arrives. Negative descriptors are skipped; with none
// left it simply waits out the time.
WaitResult WaitForInput(std::span<const int> fds, int timeout_ms);
WaitResult WaitForInput(std::initializer_list<int> fds, int timeout_ms);

}  // namespace vek
