#include "platform/seat/watch_link.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/seat/seat_wire.h"

namespace vek {
namespace {

// The longest CSI parameter run and string sequence looked at.
constexpr size_t kMaxCsi = 32;
constexpr size_t kMaxString = 4096;

}  // namespace

std::string FrameFilter::Pass(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kText:
        if (utf8_left_ > 0) {
          if ((c & 0xC0) == 0x80) {
            utf8_.push_back(ch);
            if (--utf8_left_ == 0) {
              // Overlong forms, surrogates and the C1 controls (U+0080-U+009F) go.
              const unsigned char a = static_cast<unsigned char>(utf8_[0]);
              const unsigned char b = static_cast<unsigned char>(utf8_[1]);
              bool ok = !(a == 0xC2 && b < 0xA0) && !(a == 0xE0 && b < 0xA0) &&
                        !(a == 0xED && b >= 0xA0) && !(a == 0xF0 && b < 0x90) &&
                        !(a == 0xF4 && b >= 0x90);
              if (ok) out += utf8_;
              utf8_.clear();
            }
            continue;
          }
          utf8_.clear();  // broken: dropped, and this byte taken afresh
          utf8_left_ = 0;
        }
        if (c == 0x1B) {
          state_ = State::kEsc;
        } else if (c >= 0x20 && c < 0x7F) {
          out.push_back(ch);
        } else if (c == '\r' || c == '\n' || c == '\b' || c == '\a') {
          out.push_back(ch);
        } else if (c >= 0xC2 && c <= 0xF4) {
          utf8_.assign(1, ch);
          utf8_left_ = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        }
        break;
      case State::kEsc:
        if (c == '[') {
          state_ = State::kCsi;
          seq_.clear();
          seq_bad_ = false;
        } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
          state_ = State::kString;
          string_len_ = 0;
        } else if (c == '7' || c == '8') {
          out.push_back('\x1b');
          out.push_back(ch);
          state_ = State::kText;
        } else if (c >= 0x20 && c <= 0x2F) {
          state_ = State::kEscSkip;  // intermediates, then the final: a charset or the like
        } else if (c == 0x1B) {
          state_ = State::kEsc;
        } else {
          state_ = State::kText;
        }
        break;
      case State::kEscSkip:
        if (c == 0x1B) state_ = State::kEsc;
        else if (c < 0x20 || c > 0x2F) state_ = State::kText;
        break;
      case State::kCsi:
        if (c >= 0x30 && c <= 0x3F) {
          if (seq_.size() < kMaxCsi) seq_.push_back(ch);
          else seq_bad_ = true;
        } else if (c >= 0x20 && c <= 0x2F) {
          seq_bad_ = true;
        } else if (c >= 0x40 && c <= 0x7E) {
          EndCsi(ch, out);
          state_ = State::kText;
        } else if (c == 0x1B) {
          state_ = State::kEsc;
        } else {
          state_ = State::kText;  // a control inside: the sequence is dropped
        }
        break;
      case State::kString:
        if (c == 0x07 || ++string_len_ > kMaxString) state_ = State::kText;
        else if (c == 0x1B) state_ = State::kStringEsc;
        break;
      case State::kStringEsc:
        state_ = c == '\\' ? State::kText : State::kString;
        break;
    }
  }
  return out;
}

void FrameFilter::EndCsi(char final, std::string& out) {
  if (seq_bad_) return;
  const bool plain = seq_.find_first_not_of("0123456789;") == std::string::npos;
  bool pass = false;
  switch (final) {
    case 'H': case 'f': case 'A': case 'B': case 'C': case 'D': case 'G': case 'd':
    case 'J': case 'K': case 'm':
      pass = plain;
      break;
    case 'h': case 'l':
      pass = seq_ == "?25";
      break;
    default:
      break;
  }
  if (pass) out += "\x1b[" + seq_ + final;
}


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

bool WatchLink::Show(std::string_view frame) {
  std::string passed = filter_.Pass(frame);
  std::string_view bytes = passed;
  while (!bytes.empty()) {
    ssize_t n = write(out_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace vek
