/*
 * Turns the devices into one key source for the screens. ReadKey loops over idle hooks,
 * presenting, a key check and a short wait until a key comes or the time is up. IdleScope swaps
 * the extra idle hook that this loop runs.
 */
#include "ui/console.h"

#include <algorithm>
#include <utility>

namespace vek::ui {
namespace {
// The longest one wait round lasts, so idle work (a clock on the screen, a
// signal) is seen in time.
constexpr int kWaitSliceMs = 250;
}  // namespace

Console::Console(ConsoleDevices devices) : devices_(std::move(devices)) {}

void Console::Present() {
  if (devices_.present) devices_.present();
}

std::optional<Key> Console::TakeKey() {
  LocalKeyboard* keyboard = devices_.keyboard;
  if (keyboard == nullptr || !keyboard->KeyWaiting()) return std::nullopt;
  Key key;
  key.ch = keyboard->ReadKey();
  // A first byte of 0 announces an extended key, whose scan code is the next byte; if none is
  // waiting, scan stays 0.
  if (key.ch == 0) key.scan = keyboard->KeyWaiting() ? keyboard->ReadKey() : 0;
  return key;
}

std::optional<Key> Console::PollKey() { return TakeKey(); }

void Console::Idle() {
  if (devices_.idle) devices_.idle();
  if (extra_idle_) extra_idle_();
}

std::optional<Key> Console::ReadKey(int timeout_ms) {
  if (devices_.keyboard == nullptr) {
    if (timeout_ms < 0) return Key{kEsc, 0};
    return std::nullopt;
  }
  Clock& clock = GetClock();
  const int64_t start = clock.MonotonicMs();
  for (;;) {
    // Idle runs before Present, so what a hook draws is shown in the same round.
    Idle();
    Present();
    if (std::optional<Key> key = TakeKey()) return key;
    int slice = kWaitSliceMs;
    if (timeout_ms >= 0) {
      // Measured from the start, so time spent in hooks counts: 600 ms gives waits of about 250,
      // 250 and 100. A timeout of 0 still checks for a key once.
      const int64_t left = timeout_ms - (clock.MonotonicMs() - start);
      if (left <= 0) return std::nullopt;
      slice = static_cast<int>(std::min<int64_t>(slice, left));
    }
    if (devices_.wait_for_input) {
      devices_.wait_for_input(slice);
    } else {
      clock.SleepMs(slice);
    }
  }
}

// The outer hook is kept here and put back by the destructor, so nested guards must end in reverse
// order and before the console does.
Console::IdleScope::IdleScope(Console& console, std::function<void()> extra)
    : console_(console), saved_(std::move(console.extra_idle_)) {
  console_.extra_idle_ = std::move(extra);
}

Console::IdleScope::~IdleScope() { console_.extra_idle_ = std::move(saved_); }

}  // namespace vek::ui
