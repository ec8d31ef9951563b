#include "platform/line/stream_line.h"

#include <fcntl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/process/signals.h"

namespace vek {
namespace {

// How long one wait blocks before the budget and the hold are looked at
// again: about one timer tick.
constexpr int kPollSliceMs = 55;
// The send buffer asked for on a socket whose queue cannot be measured (the
// kernel doubles it, and keeps a minimum of its own).
constexpr int kSmallSendBuffer = 2048;
// Writes to a pipe or terminal go in pieces no larger than the space a
// ready descriptor is sure to have, so a write never blocks for long.
constexpr size_t kWritePiece = 512;
// Telnet answers held back at most, before further ones are dropped.
constexpr size_t kMaxOwed = 4096;

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

bool IsConnectedStreamSocket(int fd, std::string* why) {
  auto fail = [why](std::string text) {
    if (why != nullptr) *why = std::move(text);
    return false;
  };
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return fail("not an open descriptor");
  if (!S_ISSOCK(st.st_mode)) return fail("not a socket");
  int type = 0;
  socklen_t len = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) {
    return fail("not a stream socket");
  }
  sockaddr_storage peer{};
  socklen_t peer_len = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) {
    return fail("not connected");
  }
  return true;
}

StreamLine::StreamLine(int in_fd, int out_fd, Options options, Clock& clock)
    : in_fd_(in_fd), out_fd_(out_fd), options_(options), clock_(clock), pacer_(clock), queue_limit_(clock) {}

StreamLine::~StreamLine() { ComClose(); }

void StreamLine::ComOpen(int) {
  if (open_) return;
  open_ = true;
  hung_up_ = false;
  receiver_.Reset();
  owed_.clear();
  in_socket_ = IsSocket(in_fd_);
  out_socket_ = IsSocket(out_fd_);
  out_tcp_ = false;
  if (out_socket_) {
    // What waits below the door is what the sysop's screens run ahead of the
    // caller: a TCP socket's queue is measured and kept short (SIOCOUTQ);
    // any other socket gets a small send buffer.
    int domain = 0;
    socklen_t len = sizeof domain;
    if (getsockopt(out_fd_, SOL_SOCKET, SO_DOMAIN, &domain, &len) == 0) {
      int queued = 0;
      out_tcp_ = (domain == AF_INET || domain == AF_INET6) && ioctl(out_fd_, SIOCOUTQ, &queued) == 0;
      if (domain == AF_UNIX) {
        // The socket may be the BBS's own: its buffer is given back at the end.
        socklen_t size_len = sizeof saved_send_buffer_;
        if (getsockopt(out_fd_, SOL_SOCKET, SO_SNDBUF, &saved_send_buffer_, &size_len) != 0)
          saved_send_buffer_ = 0;
        int small = kSmallSendBuffer;
        setsockopt(out_fd_, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
      }
    }
  }
  if (!out_socket_ && IsTerminal(out_fd_)) {
    std::string path = "/proc/self/fd/" + std::to_string(out_fd_);
    out_nonblocking_ = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  // A pseudo-terminal holds what the caller has not read and does not say
  // how much: its fill is gauged from the moments it is full.
  gauge_ = out_nonblocking_ >= 0 ? FillGauge::ForDescriptor(clock_, out_fd_) : std::nullopt;
  unsent_ = 0;
  // A terminal gets raw 8-bit keys without echo; pipes and sockets have no
  // modes to set.
  if (IsTerminal(in_fd_)) raw_ = std::make_unique<RawModeGuard>(in_fd_, -1);
  telnet_ = TelnetFilter();
  enter_.Reset();
  if (options_.telnet && options_.negotiate) SendRaw(telnet_.Opening());
}

void StreamLine::ComClose() {
  if (!open_) return;
  open_ = false;
  raw_.reset();
  if (out_nonblocking_ >= 0) close(out_nonblocking_);
  out_nonblocking_ = -1;
  if (saved_send_buffer_ > 0) {
    // The kernel reports twice the size it was given: half of it is asked back.
    int size = saved_send_buffer_ / 2;
    setsockopt(out_fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    saved_send_buffer_ = 0;
  }
}

void StreamLine::Received(std::string_view bytes) {
  if (!options_.telnet) {
    std::string keys;
    for (unsigned char b : bytes) enter_.Put(b, keys);
    receiver_.Push(keys);
    return;
  }
  std::string data;
  std::string reply;
  telnet_.Receive(bytes, data, reply);
  receiver_.Push(data);
  // Answers go out once the read is done (never from inside a send, which
  // reads too); a client that floods requests gets no more than a bounded
  // backlog of them.
  if (owed_.size() < kMaxOwed) owed_ += reply;
}

void StreamLine::SendOwed() {
  while (!sending_ && !owed_.empty() && open_ && !hung_up_) {
    std::string answers;
    answers.swap(owed_);
    SendRaw(answers);
  }
}

void StreamLine::Pull() {
  if (!open_ || hung_up_) return;
  // The descriptors stay blocking (they may be shared with the BBS), so
  // each read waits for poll to say there is something, or a hang-up, which
  // the read then tells (0 or EIO at the end).
  auto read_some = [this](char* buf, size_t size) -> ssize_t {
    pollfd p{in_fd_, POLLIN, 0};
    int r = poll(&p, 1, 0);
    if (r <= 0) {
      if (r == 0) errno = EAGAIN;
      return -1;
    }
    if ((p.revents & POLLNVAL) != 0) return 0;
    return in_socket_ ? recv(in_fd_, buf, size, MSG_DONTWAIT) : read(in_fd_, buf, size);
  };
  auto got = [this](std::string_view bytes) { Received(bytes); };
  if (!PullReceived(read_some, got, ComReceiver::kSize)) hung_up_ = true;
}

void StreamLine::WaitFor(int fd, short events, int ms) {
  pollfd p[2] = {{fd, events, 0}, {in_fd_, POLLIN, 0}};
  poll(p, fd == in_fd_ ? 1 : 2, ms);
  Pull();
}

void StreamLine::SendRaw(std::string_view bytes) {
  if (!open_) return;
  bool outer = !sending_;
  sending_ = true;
  auto attempt = [this](std::string_view rest) -> SendTry {
    for (;;) {
      // While the caller holds output with XOFF and stays, nothing goes out;
      // a hang-up or terminate signal ends the hold, as the door is ending.
      Pull();
      while (receiver_.XoffHeld() && !hung_up_ && !EndSignalPending() && !SendsAbandoned()) {
        WaitFor(in_fd_, POLLIN, kPollSliceMs);
        SendWaited();
      }
      if (hung_up_) return {0, true};
      ssize_t n = -1;
      errno = EAGAIN;
      if (out_socket_) {
        size_t room = rest.size();
        if (out_tcp_) {
          int queued = 0;
          if (ioctl(out_fd_, SIOCOUTQ, &queued) == 0) {
            room = std::min(room, queue_limit_.Room(static_cast<size_t>(std::max(queued, 0))));
          }
        }
        queue_full_ = room == 0;
        if (queue_full_) errno = EAGAIN;
        n = queue_full_ ? -1 : send(out_fd_, rest.data(), room, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0 && out_tcp_) queue_limit_.Sent(static_cast<size_t>(n));
      } else if (out_nonblocking_ >= 0) {
        n = write(out_nonblocking_, rest.data(), std::min(rest.size(), kWritePiece));
        if (gauge_ && n > 0) gauge_->Took(static_cast<size_t>(n));
        if (gauge_ && n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) gauge_->Full();
      } else {
        pollfd p{out_fd_, POLLOUT, 0};
        int ready = poll(&p, 1, 0);
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
          hung_up_ = true;
          return {0, true};
        }
        if (ready > 0) n = write(out_fd_, rest.data(), std::min(rest.size(), kWritePiece));
      }
      if (n > 0) {
        unsent_ -= std::min(unsent_, static_cast<size_t>(n));
        NoteTook(clock_.MonotonicMs());
        return {static_cast<size_t>(n), false};
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        hung_up_ = true;  // EPIPE, EIO, a reset: the caller is gone
        return {0, true};
      }
      if (SendsAbandoned()) return {0, true};  // not waited for: the rest is dropped
      return {};  // the far end has not taken what came before
    }
  };
  auto wait = [this] {
    // A socket kept short has room; the wait is for the caller to read.
    if (queue_full_) {
      WaitFor(in_fd_, POLLIN, kPollSliceMs);
    } else {
      WaitFor(out_fd_, POLLOUT, kPollSliceMs);
    }
    SendWaited();
  };
  auto hold = [this](int ms) {
    WaitFor(in_fd_, POLLIN, ms);
    SendWaited();
  };
  // A send made from inside another's wait counts alone while it lasts.
  const size_t outer_unsent = unsent_;
  unsent_ = bytes.size();
  SendUnderBudget(bytes, clock_, attempt, wait, &pacer_, hold);
  // Sent, or what was not taken dropped.
  unsent_ = outer_unsent;
  if (outer) sending_ = false;
}

std::optional<LineProgress> StreamLine::Progress() {
  if (!gauge_) return std::nullopt;
  return gauge_->Progress(unsent_);
}

void StreamLine::ComSendByte(uint8_t byte) {
  char c = static_cast<char>(byte);
  ComSendBytes(std::string_view(&c, 1));
}

void StreamLine::ComSendBytes(std::string_view bytes) {
  if (options_.telnet) {
    SendRaw(TelnetFilter::EscapeOutput(bytes));
  } else {
    SendRaw(bytes);
  }
  SendOwed();
}

bool StreamLine::ComDataWaiting() {
  Pull();
  SendOwed();
  return receiver_.DataWaiting();
}

uint8_t StreamLine::ComReadByte() {
  Pull();
  SendOwed();
  return receiver_.ReadByte();
}

bool StreamLine::CarrierPresent() {
  Pull();
  SendOwed();
  return open_ && !hung_up_;
}

}  // namespace vek
