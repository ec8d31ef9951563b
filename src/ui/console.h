// The console the screens are drawn on: the 80x25 cells, the keyboard, the
// clock and the way both reach the real terminal, bundled so every window,
// menu and form of the toolkit runs the same against a real terminal or
// against cells in memory with scripted keys and a fake clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/screen/colors.h"
#include "platform/process/clock.h"
#include "platform/line/devices.h"
#include "platform/screen/screen_buffer.h"

namespace vek::ui {

// A PC text attribute from a foreground (0-15) and a background (0-7).
constexpr uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>(((bg & 7) << 4) | (fg & 15)); }

// One key: an ordinary key is its CP437 character with scan 0; an extended
// key has ch 0 and its scan code (see platform/line/escape_keys.h, namespace scan).
struct Key {
  uint8_t ch = 0;
  uint8_t scan = 0;

  bool Extended() const { return ch == 0; }
  bool Is(uint8_t c) const { return ch == c && c != 0; }
  bool IsScan(uint8_t s) const { return ch == 0 && scan == s; }
  bool operator==(const Key&) const = default;
};

inline constexpr uint8_t kEsc = 27;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;

struct ConsoleDevices {
  ScreenBuffer* screen = nullptr;
  Clock* clock = nullptr;
  // Null when no keyboard is attached (no terminal): every key read then
  // gives Esc at once and every timed wait ends at once.
  LocalKeyboard* keyboard = nullptr;
  // Sends the cells to the real terminal; empty when nothing is shown.
  std::function<void()> present;
  // Waits until a key may have arrived, at most `ms`; empty: the clock sleeps.
  std::function<void(int ms)> wait_for_input;
  // Called on every round of a key wait: may end the program (a signal) or
  // refresh something on the screen, such as a clock.
  std::function<void()> idle;
};

class Console {
 public:
  explicit Console(ConsoleDevices devices);

  ScreenBuffer& Screen() { return *devices_.screen; }
  Clock& GetClock() { return *devices_.clock; }

  void Present();
  // A short beep.
  void Beep() { Screen().Put(7); }

  // The next key, waiting at most `timeout_ms` (-1: until one comes); none
  // when the time passed. Without a keyboard: Esc at once for an endless
  // wait, none at once for a timed one. Presents the screen first.
  std::optional<Key> ReadKey(int timeout_ms = -1);
  // A key already typed, without waiting.
  std::optional<Key> PollKey();

  // An extra idle hook for the life of the guard (a menu's clock, say), in
  // place of an outer guard's until it ends; the console's own hook keeps
  // running beside it.
  class IdleScope {
   public:
    IdleScope(Console& console, std::function<void()> extra);
    ~IdleScope();
    IdleScope(const IdleScope&) = delete;
    IdleScope& operator=(const IdleScope&) = delete;

   private:
    Console& console_;
    std::function<void()> saved_;
  };

 private:
  std::optional<Key> TakeKey();
  void Idle();

  ConsoleDevices devices_;
  std::function<void()> extra_idle_;
};

}  // namespace vek::ui
