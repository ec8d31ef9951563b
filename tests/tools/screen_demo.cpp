// Draws a few coloured cells on the sysop's terminal in raw mode, waits for a
// key and ends with the terminal restored, then prints the key's bytes
// ("key: 00 3B" for F1).
//   screen_demo          ends at the first key
//   screen_demo --loop   shows every key on row 20 until ESC; Alt+D runs the
//                        shell as the door's drop to DOS does
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/process/clock.h"
#include "platform/line/keyboard.h"
#include "platform/screen/local_text.h"
#include "platform/screen/presenter.h"
#include "platform/screen/screen_buffer.h"
#include "platform/process/signals.h"
#include "platform/screen/tty.h"
#include "platform/process/shell.h"
#include "platform/process/wait.h"

namespace {

using vek::ScreenBuffer;

void Text(ScreenBuffer& s, int col, int row, uint8_t attr, std::string_view text) {
  for (unsigned char ch : text) {
    if (col > ScreenBuffer::kCols) break;
    s.At(col++, row) = vek::Cell{ch, attr};
  }
}

void Paint(ScreenBuffer& s) {
  Text(s, 1, 1, 0x1F, std::string(80, ' '));
  Text(s, 30, 1, 0x1E, "Vek Oil screen demo");
  // A double-lined box.
  Text(s, 3, 3, 0x0B, "\xC9" + std::string(20, '\xCD') + "\xBB");
  Text(s, 3, 4, 0x0B, "\xBA");
  Text(s, 5, 4, 0x0F, "Oil strike! $1,000");
  Text(s, 24, 4, 0x0B, "\xBA");
  Text(s, 3, 5, 0x0B, "\xC8" + std::string(20, '\xCD') + "\xBC");
  // The sixteen foregrounds, the eight backgrounds, blink.
  for (int c = 0; c < 16; ++c) Text(s, 3 + c * 3, 7, static_cast<uint8_t>(c), "\xDB\xDB");
  for (int b = 0; b < 8; ++b) Text(s, 3 + b * 6, 8, static_cast<uint8_t>(b << 4 | 0x0F), " bg" + std::to_string(b) + " ");
  Text(s, 3, 9, 0x8C, "BLINK");
  Text(s, 10, 9, 0x4E, "yellow on red");
  // Glyphs of the control bytes, the box set and the Greek and maths.
  std::string glyphs;
  for (int b = 1; b < 0x20; ++b) glyphs.push_back(static_cast<char>(b));
  Text(s, 3, 11, 0x07, glyphs);
  glyphs.clear();
  for (int b = 0xB0; b < 0xE0; ++b) glyphs.push_back(static_cast<char>(b));
  Text(s, 3, 12, 0x07, glyphs);
  glyphs.clear();
  for (int b = 0xE0; b < 0x100; ++b) glyphs.push_back(static_cast<char>(b));
  Text(s, 3, 13, 0x07, glyphs);
  // The status rows in the door's colours.
  Text(s, 1, 24, 0x70, std::string(80, ' '));
  Text(s, 1, 25, 0x70, std::string(80, ' '));
  Text(s, 2, 24, 0x70, "Demo Sysop");
  Text(s, 33, 25, 0x70, "Press any key");
  Text(s, 50, 25, 0x70, "(LOCAL)");
  s.SetWindow(1, 23);
  s.GotoXY(3, 15);
  s.SetAttr(0x07);
  s.Write("> ");
}

std::string Hex(std::string_view key) {
  std::string out;
  char buf[4];
  for (unsigned char b : key) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    if (!out.empty()) out.push_back(' ');
    out += buf;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  vek::InstallEndSignals();
  bool loop = argc > 1 && std::string_view(argv[1]) == "--loop";
  std::string last = "none";
  {
    vek::RawModeGuard raw(0, 1);
    ScreenBuffer screen;
    Paint(screen);
    vek::TerminalPresenter presenter(screen, 1);
    vek::TtyKeyboard keyboard(0, vek::SystemClock());
    for (;;) {
      presenter.Present();
      if (vek::EndSignalPending()) break;
      if (!keyboard.KeyWaiting()) {
        if (keyboard.InputEnded()) break;
        vek::WaitForInput({keyboard.PollFd()}, keyboard.MsUntilTimeout());
        continue;
      }
      std::string key(1, static_cast<char>(keyboard.ReadKey()));
      if (key[0] == '\0') key.push_back(static_cast<char>(keyboard.ReadKey()));
      last = Hex(key);
      if (!loop || key == "\x1b") break;
      screen.GotoXY(3, 20);
      screen.ClearToEndOfLine();
      screen.Write("key: " + last);
      if (key == std::string{'\0', '\x20'}) {
        vek::SuspendForChild();
        vek::WriteLocalLine("Type EXIT to return to the demo.....");
        vek::RunShell();
        vek::ResumeAfterChild();
      }
    }
  }
  vek::WriteLocalLine("key: " + last);
  return 0;
}
