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
  // Writes a frame to the terminal whole; false when it is gone.
  bool Show(std::string_view bytes) const;

 private:
  int seat_fd_;
  int in_fd_;
  int out_fd_;
};

}  // namespace vek
