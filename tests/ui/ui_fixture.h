// Cells in memory, a scripted keyboard and a fake clock for the toolkit's
// tests: waits advance the clock, and a script that runs out of keys ends
// the test instead of waiting for ever.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/line/keyboard.h"
#include "support/fakes.h"
#include "ui/console.h"
#include "ui/draw.h"

namespace vek::ui::test {

class UiTest : public ::testing::Test {
 protected:
  static constexpr int64_t kScriptLimitMs = 3'600'000;

  vek::test::FakeClock clock;
  vek::test::ScriptedKeyboard keys{clock};
  ScreenBuffer screen;
  Console console{ConsoleDevices{&screen, &clock, &keys, {}, [this](int ms) { Wait(ms); }, {}}};

  void Wait(int ms) {
    clock.Advance(ms);
    if (clock.MonotonicMs() > kScriptLimitMs) throw std::runtime_error("the key script ran out");
  }
  void Ext(uint8_t code) { keys.Extended(code); }
  std::string Row(int row) { return ScreenText(screen, row, row); }
  // The characters (CP437) of `length` cells from column, row on.
  std::string At(int col, int row, int length) {
    return screen.RowText(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(length));
  }
};

}  // namespace vek::ui::test
