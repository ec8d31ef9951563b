// Wall time, a monotonic tick and sleeping, behind one interface so tests can
// set "now" and let time pass instantly.
#pragma once

#include <cstdint>

namespace vek {

struct DateTime {
  int year = 2000;   // four digits
  int month = 1;     // 1-12
  int day = 1;       // 1-31
  int hour = 0;      // 0-23
  int minute = 0;
  int second = 0;
  int hundredths = 0;

  // Seconds since midnight: hour * 3600 + minute * 60 + second.
  int32_t SecondsOfDay() const { return hour * 3600 + minute * 60 + second; }
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Local wall-clock date and time.
  virtual DateTime Now() = 0;
  // Milliseconds from an arbitrary start; never goes backwards.
  virtual int64_t MonotonicMs() = 0;
  // Waits the given time (a fake clock just advances).
  virtual void SleepMs(int ms) = 0;

  // The PC timer tick count, 18.2 ticks a second, from the monotonic clock.
  uint32_t BiosTicks() { return static_cast<uint32_t>(MonotonicMs() * 182 / 10000); }
};

// The system clock: local time from time(3)/localtime_r, monotonic time from
// CLOCK_MONOTONIC, sleeping with nanosleep.
Clock& SystemClock();

}  // namespace vek
