// Installs a recording signal handler like the door's for a test's scope.
#pragma once

#include <signal.h>

namespace vek::test {

inline volatile sig_atomic_t g_caught = 0;
inline void Catch(int sig) { g_caught = sig; }

// Installs a recording handler like the door's, and puts the old one back.
class CaughtSignal {
 public:
  explicit CaughtSignal(int sig) : sig_(sig) {
    g_caught = 0;
    struct sigaction sa {};
    sa.sa_handler = Catch;
    sigemptyset(&sa.sa_mask);
    sigaction(sig_, &sa, &old_);
  }
  ~CaughtSignal() { sigaction(sig_, &old_, nullptr); }

 private:
  int sig_;
  struct sigaction old_ {};
};

}  // namespace vek::test
