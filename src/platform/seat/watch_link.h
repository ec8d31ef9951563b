// The watcher's end of an attached seat: the socket to the door and the
// terminal the sysop watches on, each call what the watcher's loop (in the
// watcher's command) needs of them. Reads and writes block: the watcher has
// nothing else to do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/screen/presenter.h"

namespace vek {

// What of a seat's frame bytes reaches the watcher's terminal: text (UTF-8
// without C1 controls), CR, LF, BS and BEL, cursor moves and saves
// (CSI H f A B C D G d, ESC 7, ESC 8), erases (CSI J K), colours (CSI m)
// and the cursor shown or hidden (CSI ?25h/l). Everything else is dropped
// whole: titles, the clipboard and every other string sequence, modes, and
// any CSI outside that list, so nothing a seat sends sets the terminal up.
// Sequences split between frames are kept whole across calls.
class FrameFilter {
 public:
  std::string Pass(std::string_view bytes);

 private:
  enum class State { kText, kEsc, kEscSkip, kCsi, kString, kStringEsc };
  void EndCsi(char final, std::string& out);

  State state_ = State::kText;
  std::string seq_;        // the CSI's parameters so far
  bool seq_bad_ = false;   // an intermediate or too many parameter bytes
  size_t string_len_ = 0;  // bytes skipped in a string sequence
  std::string utf8_;       // a UTF-8 character begun
  int utf8_left_ = 0;
};

class WatchLink {
 public:
  // `seat_fd` is connected and its attach answered; `in_fd` and `out_fd`
  // are the watcher's terminal. The link owns none of them.
  WatchLink(int seat_fd, int in_fd, int out_fd) : seat_fd_(seat_fd), in_fd_(in_fd), out_fd_(out_fd) {}

  // The terminal's size; 80x25 when it tells none.
  TermSize TerminalSize() const;

  // What a wait found to read.
  struct Ready {
    bool door = false;   // the door sent something, or went
    bool typed = false;  // the terminal has keys, or ended
  };
  // Waits at most `timeout_ms` for either; nothing ready when the time ran
  // out or a signal came; empty when the wait itself failed.
  std::optional<Ready> Wait(int timeout_ms) const;

  // Sends one message to the door; false when it has gone.
  bool Send(char type, std::string_view payload) const;
  // Reads what the door sent onto `into`; false when it has gone.
  bool Receive(std::string& into) const;
  // What the terminal typed; empty when its input ended.
  std::optional<std::string> ReadTyped() const;
  // Writes a frame to the terminal whole, through the filter; false when
  // the terminal is gone.
  bool Show(std::string_view bytes);

 private:
  FrameFilter filter_;
  int seat_fd_;
  int in_fd_;
  int out_fd_;
};

}  // namespace vek
