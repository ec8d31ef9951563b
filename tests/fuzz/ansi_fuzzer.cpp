// The local ANSI interpreter on any bytes, as the door's output reaches the
// sysop's 80x25 screen: the cursor stays on the screen and inside the
// window, whatever the caller's screens send through it.
#include "door/ansi_interpreter.h"
#include "fuzz_support.h"
#include "platform/screen/screen_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vek::ScreenBuffer screen;
  screen.SetWindow(1, 23);
  vek::AnsiInterpreter ansi(screen);
  // In two pieces, so sequences split between writes are exercised too.
  std::string_view text = vek::fuzz::AsText(data, size);
  ansi.Write(text.substr(0, size / 2));
  ansi.Write(text.substr(size / 2));
  vek::fuzz::Require(screen.WhereX() >= 1 && screen.WhereX() <= vek::ScreenBuffer::kCols,
                     "the cursor column is on the screen");
  vek::fuzz::Require(screen.WhereY() >= 1 &&
                         screen.WhereY() <= screen.WindowBottom() - screen.WindowTop() + 1,
                     "the cursor row is inside the window");
  return 0;
}
