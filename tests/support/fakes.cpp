/*
 * Time here moves only through the fake clock, and scripted input is measured against it. Keyboard
 * and line each keep a queue of timed bytes and share three helpers: Push adds an entry, Ready
 * compares the front entry with the monotonic time, and Pop takes one byte.
 */
#include "support/fakes.h"

#include <ctime>

namespace vek::test {

FakeClock::FakeClock(DateTime start) : start_(start) {}

// Moves the date without touching the monotonic time, so keys already scheduled stay due when they
// were.
void FakeClock::Set(DateTime now) {
  start_ = now;
  start_offset_ms_ = elapsed_ms_;
}

DateTime FakeClock::Now() {
  tm t{};
  t.tm_year = start_.year - 1900;
  t.tm_mon = start_.month - 1;
  t.tm_mday = start_.day;
  t.tm_hour = start_.hour;
  t.tm_min = start_.minute;
  t.tm_sec = start_.second;
  // Starting hundredths join the elapsed time so that they carry: 50 hundredths plus 600 ms make
  // 1100, one second and 10 hundredths.
  int64_t passed = elapsed_ms_ - start_offset_ms_ + start_.hundredths * 10;
  t.tm_sec += static_cast<int>(passed / 1000);
  timegm(&t);  // normalises the fields
  DateTime dt;
  dt.year = t.tm_year + 1900;
  dt.month = t.tm_mon + 1;
  dt.day = t.tm_mday;
  dt.hour = t.tm_hour;
  dt.minute = t.tm_min;
  dt.second = t.tm_sec;
  dt.hundredths = static_cast<int>((passed % 1000) / 10);
  return dt;
}

namespace {

// Looks at the front alone: an entry due earlier but queued later waits its turn.
bool Ready(const std::deque<TimedBytes>& q, Clock& clock) {
  return !q.empty() && q.front().at_ms <= clock.MonotonicMs();
}

// Needs a non-empty queue. Entries never hold empty bytes, as Push refuses them and a drained one
// is removed here.
uint8_t Pop(std::deque<TimedBytes>& q) {
  uint8_t b = static_cast<uint8_t>(q.front().bytes.front());
  q.front().bytes.erase(0, 1);
  if (q.front().bytes.empty()) q.pop_front();
  return b;
}

void Push(std::deque<TimedBytes>& q, Clock& clock, std::string_view bytes, int64_t at_ms) {
  if (bytes.empty()) return;
  q.push_back(TimedBytes{at_ms < 0 ? clock.MonotonicMs() : at_ms, std::string(bytes)});
}

}  // namespace

void ScriptedKeyboard::Type(std::string_view keys, int64_t at_ms) {
  Push(queue_, clock_, keys, at_ms);
}

void ScriptedKeyboard::Extended(uint8_t scan, int64_t at_ms) {
  // Built from a list because a string literal would end at the leading zero.
  std::string k{'\0', static_cast<char>(scan)};
  Push(queue_, clock_, k, at_ms);
}

bool ScriptedKeyboard::KeyWaiting() { return Ready(queue_, clock_); }

uint8_t ScriptedKeyboard::ReadKey() { return Ready(queue_, clock_) ? Pop(queue_) : 0; }

void FakeLine::ComSendBytes(std::string_view bytes) {
  // Gives up after 2146 waits, when `waited` reaches 118030.
  for (int64_t waited = 0; clock_.MonotonicMs() < stalled_until_ms; waited += 55) {
    if (SendsAbandoned() || waited >= 118000) return;  // the rest is dropped
    clock_.SleepMs(55);
    SendWaited();
  }
  SerialLine::ComSendBytes(bytes);
}

void FakeLine::Type(std::string_view bytes, int64_t at_ms) { Push(queue_, clock_, bytes, at_ms); }

bool FakeLine::ComDataWaiting() { return Ready(queue_, clock_); }

uint8_t FakeLine::ComReadByte() { return Ready(queue_, clock_) ? Pop(queue_) : 0xFF; }

bool FakeLine::CarrierPresent() {
  return hangup_at_ < 0 || clock_.MonotonicMs() < hangup_at_;
}

}  // namespace vek::test
