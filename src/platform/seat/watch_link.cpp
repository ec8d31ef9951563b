#include "platform/seat/watch_link.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/seat/seat_wire.h"

namespace vek {

TermSize WatchLink::TerminalSize() const {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    return TermSize{ws.ws_col, ws.ws_row};
  }
  return TermSize{};
}

std::optional<WatchLink::Ready> WatchLink::Wait(int timeout_ms) const {
  pollfd p[2] = {{seat_fd_, POLLIN, 0}, {in_fd_, POLLIN, 0}};
  int r = poll(p, 2, timeout_ms);
  if (r < 0 && errno != EINTR) return std::nullopt;
  if (r <= 0) return Ready{};
  return Ready{p[0].revents != 0, p[1].revents != 0};
}

bool WatchLink::Send(char type, std::string_view payload) const {
  std::string msg;
  AppendSeatMessage(msg, type, payload);
  return send(seat_fd_, msg.data(), msg.size(), MSG_NOSIGNAL) >= 0;
}

bool WatchLink::Receive(std::string& into) const {
  char buf[65536];
  ssize_t n = recv(seat_fd_, buf, sizeof buf, 0);
  if (n <= 0) return false;
  into.append(buf, static_cast<size_t>(n));
  return true;
}

std::optional<std::string> WatchLink::ReadTyped() const {
  char buf[1024];
  ssize_t n = read(in_fd_, buf, sizeof buf);
  if (n <= 0) return std::nullopt;
  return std::string(buf, static_cast<size_t>(n));
}

bool WatchLink::Show(std::string_view bytes) const {
  while (!bytes.empty()) {
    ssize_t n = write(out_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace vek
