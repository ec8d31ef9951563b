/*
 * Reads the system's wall and monotonic clocks and sleeps, through one shared object built on the
 * first request for it.
 */
#include "platform/process/clock.h"

#include <sys/time.h>
#include <time.h>

#include <cerrno>

namespace vek {
namespace {

class RealClock final : public Clock {
 public:
  DateTime Now() override {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    time_t secs = tv.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    DateTime dt;
    dt.year = local.tm_year + 1900;
    dt.month = local.tm_mon + 1;
    dt.day = local.tm_mday;
    dt.hour = local.tm_hour;
    dt.minute = local.tm_min;
    dt.second = local.tm_sec;
    // Microseconds are cut down, not rounded: 987654 gives 98.
    dt.hundredths = static_cast<int>(tv.tv_usec / 10000);
    return dt;
  }

  int64_t MonotonicMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }

  void SleepMs(int ms) override {
    if (ms <= 0) return;
    timespec req{ms / 1000, (ms % 1000) * 1000000L};
    // nanosleep writes the time left back into req, so a sleep broken by a signal resumes with the
    // remainder only.
    while (nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
  }
};

}  // namespace

Clock& SystemClock() {
  static RealClock clock;
  return clock;
}

}  // namespace vek
