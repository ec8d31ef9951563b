#include "platform/screen/tty.h"

#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

namespace vek {
namespace {

constexpr char kEnterScreen[] = "\x1b[?1049h";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// One terminal per program, so its saved state is one record; exit handlers
// and the terminate handler reach it without an object.
struct TerminalState {
  bool owned = false;      // a guard holds the terminal
  bool raw = false;        // the keyboard is in raw mode now
  bool alt_screen = false; // the alternate screen is shown now
  bool suspended = false;  // a child program has the terminal
  bool uses_raw = false;   // the guard switched the keyboard
  bool uses_screen = false;
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
};

TerminalState g_state;
uint64_t g_resume_count = 0;
std::terminate_handler g_previous_terminate = nullptr;

void WriteAll(int fd, const char* text, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

template <size_t N>
void WriteText(int fd, const char (&text)[N]) {
  WriteAll(fd, text, N - 1);
}

termios RawOf(const termios& mode) {
  termios raw = mode;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;  // output processing stays, so a stray LF still returns the carriage
}

void EnterDoorMode() {
  if (g_state.uses_raw && !g_state.raw) {
    termios raw = RawOf(g_state.saved);
    g_state.raw = tcsetattr(g_state.in_fd, TCSANOW, &raw) == 0;
  }
  if (g_state.uses_screen && !g_state.alt_screen) {
    WriteText(g_state.out_fd, kEnterScreen);
    g_state.alt_screen = true;
  }
}

void LeaveDoorMode() {
  if (g_state.alt_screen) {
    WriteText(g_state.out_fd, kLeaveScreen);
    g_state.alt_screen = false;
  }
  if (g_state.raw) {
    tcsetattr(g_state.in_fd, TCSADRAIN, &g_state.saved);
    g_state.raw = false;
  }
}

void RestoreAtExit() { RestoreTerminal(); }

[[noreturn]] void RestoreAndTerminate() {
  RestoreTerminal();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

void RegisterEnds() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  std::atexit(RestoreAtExit);
  g_previous_terminate = std::set_terminate(RestoreAndTerminate);
}

}  // namespace

bool IsTerminal(int fd) { return fd >= 0 && isatty(fd) == 1; }

RawModeGuard::RawModeGuard(int in_fd, int out_fd) {
  if (g_state.owned) return;
  RegisterEnds();
  g_state = TerminalState{};
  g_state.owned = true;
  owner_ = true;
  g_state.in_fd = in_fd;
  g_state.out_fd = out_fd;
  g_state.uses_raw = IsTerminal(in_fd) && tcgetattr(in_fd, &g_state.saved) == 0;
  g_state.uses_screen = IsTerminal(out_fd);
  EnterDoorMode();
}

RawModeGuard::~RawModeGuard() {
  if (!owner_) return;
  RestoreTerminal();
  g_state.owned = false;
}

bool RawModeGuard::Raw() const { return owner_ && g_state.raw; }

void RestoreTerminal() {
  LeaveDoorMode();
  g_state.suspended = false;
  g_state.uses_raw = false;  // a later resume must not switch again
  g_state.uses_screen = false;
}

void SuspendForChild() {
  if (!g_state.owned || g_state.suspended) return;
  LeaveDoorMode();
  g_state.suspended = true;
}

void ResumeAfterChild() {
  if (g_state.owned && g_state.suspended) {
    g_state.suspended = false;
    EnterDoorMode();
  }
  ++g_resume_count;
}

uint64_t TerminalResumeCount() { return g_resume_count; }

}  // namespace vek
