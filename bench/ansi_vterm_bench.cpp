// The local ANSI interpreter beside libvterm on the same 10 MB door-like
// stream: five timed runs of each, alternating, and the median MB/s of each
// and their ratio on one line (read by bench/speed.py).
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "door/ansi_interpreter.h"
#include "door_stream.h"

namespace {

constexpr size_t kBytes = 10u << 20;
constexpr int kRuns = 5;
// Both are fed in the pieces a terminal reads from its line (libvterm also
// fails on one 10 MB write).
constexpr size_t kPiece = 64u << 10;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double LocalRun(const std::string& bytes) {
  vek::ScreenBuffer screen;
  screen.SetWindow(1, 23);
  vek::AnsiInterpreter ansi(screen);
  auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < bytes.size(); i += kPiece) {
    ansi.Write(std::string_view(bytes).substr(i, kPiece));
  }
  double s = Seconds(start);
  if (screen.At(1, 1).ch == 0xFF) std::puts("");  // keeps the work observable
  return s;
}

double VtermRun(const std::string& bytes) {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);  // the door's bytes are code page 437, one byte a cell
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < bytes.size(); i += kPiece) {
    vterm_input_write(vt, bytes.data() + i, std::min(kPiece, bytes.size() - i));
  }
  double s = Seconds(start);
  vterm_free(vt);
  return s;
}

double MedianMbs(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  return static_cast<double>(kBytes) / (1 << 20) / seconds[seconds.size() / 2];
}

}  // namespace

int main() {
  const std::string bytes = vek::bench::DoorStream(kBytes).substr(0, kBytes);
  std::vector<double> local, vterm;
  for (int i = 0; i < kRuns; ++i) {
    local.push_back(LocalRun(bytes));
    vterm.push_back(VtermRun(bytes));
  }
  double a = MedianMbs(local);
  double b = MedianMbs(vterm);
  std::printf("ansi local_mbs=%.1f libvterm_mbs=%.1f ratio=%.2f\n", a, b, a / b);
  return 0;
}
