// Test doubles for the platform: a clock that only moves when told (or when
// something sleeps), a scripted keyboard and an in-memory serial line.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process/clock.h"
#include "platform/line/devices.h"

namespace vek::test {

class FakeClock : public Clock {
 public:
  explicit FakeClock(DateTime start = DateTime{2026, 12, 22, 10, 0, 0, 0});

  DateTime Now() override;
  int64_t MonotonicMs() override { return elapsed_ms_; }
  void SleepMs(int ms) override { Advance(ms); }

  void Advance(int64_t ms) { elapsed_ms_ += ms; }
  void Set(DateTime now);

 private:
  DateTime start_;
  int64_t start_offset_ms_ = 0;  // elapsed time at which start_ holds
  int64_t elapsed_ms_ = 0;
};

// Bytes that become available once the clock reaches a given time.
struct TimedBytes {
  int64_t at_ms = 0;
  std::string bytes;
};

class ScriptedKeyboard : public LocalKeyboard {
 public:
  explicit ScriptedKeyboard(Clock& clock) : clock_(clock) {}
  // Keys available at once, or from `at_ms` of the clock's monotonic time.
  void Type(std::string_view keys, int64_t at_ms = -1);
  // An extended key: 0 then the scan code.
  void Extended(uint8_t scan, int64_t at_ms = -1);
  bool KeyWaiting() override;
  uint8_t ReadKey() override;

 private:
  Clock& clock_;
  std::deque<TimedBytes> queue_;
};

// The caller's end of a serial line in memory: what the door sent is kept in
// `sent`; bytes the caller types come from a timed script.
class FakeLine : public SerialLine {
 public:
  explicit FakeLine(Clock& clock) : clock_(clock) {}

  void Type(std::string_view bytes, int64_t at_ms = -1);
  void HangUp(int64_t at_ms = -1) { hangup_at_ = at_ms < 0 ? clock_.MonotonicMs() : at_ms; }

  void ComOpen(int port) override {
    if (port >= 1 && port <= 4) open_ = true;
  }
  bool IsOpen() const override { return open_; }
  void ComSetParams(int32_t speed, int, int, int) override {
    if (speed != 0) speed_ = speed;
  }
  void ComSendByte(uint8_t byte) override { sent.push_back(static_cast<char>(byte)); }
  // Until the clock reaches `stalled_until_ms`, the caller reads nothing: a
  // send waits (55 ms at a time, the wait hook called each time) until
  // then, until it is abandoned, or until its two minutes are spent.
  void ComSendBytes(std::string_view bytes) override;
  int64_t stalled_until_ms = -1;
  bool ComDataWaiting() override;
  uint8_t ComReadByte() override;
  bool CarrierPresent() override;
  void ComClose() override { open_ = false; }

  std::string sent;
  int32_t speed_ = 0;

 private:
  Clock& clock_;
  std::deque<TimedBytes> queue_;
  bool open_ = false;
  int64_t hangup_at_ = -1;
};

}  // namespace vek::test
