#include "platform/process/signals.h"

#include <signal.h>

namespace vek {
namespace {

volatile sig_atomic_t g_signal = 0;

void Record(int sig) { g_signal = sig; }

}  // namespace

void InstallEndSignals() {
  struct sigaction sa {};
  sa.sa_handler = Record;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocking wait returns with EINTR
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Past a file-size limit (ulimit -f) a write then fails with EFBIG and is
  // reported as a full disk is, the terminal given back and no temporary
  // file left, instead of the signal ending the program where it stands.
  signal(SIGXFSZ, SIG_IGN);
}

bool EndSignalPending() { return g_signal != 0; }

int PendingSignal() { return g_signal; }

}  // namespace vek
