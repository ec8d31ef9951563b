#include "platform/seat/seat.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vek {
namespace {

// How long a newcomer may take to say what it wants.
constexpr int kRequestMs = 2000;
// How long a notice stays on the watcher's last row.
constexpr int kNoticeMs = 4000;
// Connections waiting for their request at most; a newcomer beyond them
// takes the place of the one that has waited longest.
constexpr size_t kMaxPending = 8;
// Key bytes the door has not taken yet, at most: more are dropped (and the
// watcher told), so a flood never grows the door or holds it up.
constexpr size_t kMaxTypedBytes = 512;
// What one look at the watcher's socket reads at most.
constexpr size_t kReadPerService = 64 * 1024;
constexpr size_t kMaxRequestBytes = 4096;
constexpr char kKeysDropped[] = "Keys dropped: the door has not read the ones before them yet.";

// The terminal device on process `pid`'s standard input, from /proc; empty
// when it is none or cannot be read (another user's process).
std::string ProcessTerminal(pid_t pid) {
  std::string link = "/proc/" + std::to_string(pid) + "/fd/0";
  char target[256];
  ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return "";
  std::string path(target, static_cast<size_t>(n));
  const bool terminal = path.rfind("/dev/pts/", 0) == 0 || path.rfind("/dev/tty", 0) == 0 ||
                        path.rfind("/dev/console", 0) == 0;
  if (!terminal) return "";
  return std::all_of(path.begin(), path.end(), [](char c) { return c > ' ' && c < 0x7F; }) ? path : "";
}

}  // namespace

Seat::Seat(Clock& clock, Options options) : clock_(clock), options_(std::move(options)) {}

Seat::~Seat() { Close(""); }

bool Seat::Open(std::string* why) {
  auto fail = [this, why](std::string text) {
    if (why != nullptr) *why = std::move(text);
    Close("");
    return false;
  };
  dir_fd_ = OpenSeatDirectory(why);
  if (dir_fd_ < 0) return false;
  socket_name_ = SeatSocketName(options_.node);
  // A session that took its number by the node's lock holds it already.
  if (!options_.node_held) {
    std::string failed;
    lock_ = NodeLock::Take(dir_fd_, options_.node, &failed);
    if (!lock_.Held()) return fail(failed);
  }
  // The lock is ours: a socket of that name was left by a door that was killed.
  unlinkat(dir_fd_, socket_name_.c_str(), 0);
  std::string failed;
  listen_fd_ = ListenSeat(dir_fd_, socket_name_, &failed);
  if (listen_fd_ < 0) return fail(failed);
  return true;
}

void Seat::Close(std::string_view reason) {
  if (watcher_fd_ >= 0) Drop(reason);
  for (Pending& p : pending_) close(p.fd);
  pending_.clear();
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    listen_fd_ = -1;
    unlinkat(dir_fd_, socket_name_.c_str(), 0);
  }
  lock_.Release();
  if (dir_fd_ >= 0) {
    close(dir_fd_);
    dir_fd_ = -1;
  }
}

void Seat::AddPollFds(std::vector<int>& fds) const {
  if (listen_fd_ >= 0) fds.push_back(listen_fd_);
  for (const Pending& p : pending_) fds.push_back(p.fd);
  if (watcher_fd_ >= 0) fds.push_back(watcher_fd_);
}

void Seat::Service() {
  if (listen_fd_ < 0) return;
  AcceptAll();
  // The watcher first: one that has gone meanwhile no longer holds the seat
  // when a newcomer is answered. Then again for what came with a newcomer's
  // request (its size, its first keys).
  if (watcher_fd_ >= 0) ReadWatcher();
  ServePending();
  if (watcher_fd_ >= 0) ReadWatcher();
  if (watcher_fd_ >= 0) WriteOut();
}

void Seat::AcceptAll() {
  for (;;) {
    uid_t uid = 0;
    pid_t pid = 0;
    int fd = AcceptSeat(listen_fd_, uid, pid);
    if (fd < 0) return;
    // Only the door's own user (and root) may sit at its seat.
    if (uid != geteuid() && uid != 0) {
      close(fd);
      continue;
    }
    if (pending_.size() >= kMaxPending) {
      close(pending_.front().fd);
      pending_.erase(pending_.begin());
    }
    pending_.push_back(Pending{fd, uid, pid, clock_.MonotonicMs(), {}});
  }
}

void Seat::ServePending() {
  int64_t now = clock_.MonotonicMs();
  for (size_t i = 0; i < pending_.size();) {
    Pending& p = pending_[i];
    bool alive = ReadSeatBytes(p.fd, p.in, kReadPerService);
    std::optional<SeatMessage> request = alive ? TakeSeatMessage(p.in) : std::nullopt;
    if (request) {
      Pending taken = std::move(p);
      pending_.erase(pending_.begin() + static_cast<long>(i));
      if (!Answer(taken, *request)) close(taken.fd);
      continue;
    }
    // A request is a few bytes: a newcomer sending more is no watcher.
    if (!alive || p.in.size() > kMaxRequestBytes || now - p.since_ms > kRequestMs) {
      close(p.fd);
      pending_.erase(pending_.begin() + static_cast<long>(i));
      continue;
    }
    ++i;
  }
}

bool Seat::Answer(Pending& p, const SeatMessage& request) {
  std::string reply;
  // Who asks: the process the kernel names, and the terminal /proc gives
  // its standard input (never what the request says).
  std::string who = "pid " + std::to_string(p.pid);
  if (std::string tty = ProcessTerminal(p.pid); !tty.empty()) who += " on " + tty;
  switch (request.type) {
    case seat_msg::kList: {
      std::string status = options_.status ? options_.status() : "";
      status += "holder=" + holder_ + "\n";
      AppendSeatMessage(reply, seat_msg::kStatus, status);
      SendSeatBytes(p.fd, reply);
      return false;
    }
    case seat_msg::kAttach:
    case seat_msg::kTake:
      if (watcher_fd_ >= 0 && request.type == seat_msg::kAttach) {
        AppendSeatMessage(reply, seat_msg::kHeld, holder_);
        SendSeatBytes(p.fd, reply);
        return false;
      }
      if (watcher_fd_ >= 0) Drop("The seat of node " + std::to_string(options_.node) +
                                 " was taken over by " + who + ".");
      watcher_fd_ = p.fd;
      holder_ = who;
      in_ = std::move(p.in);
      out_.clear();
      AppendSeatMessage(out_, seat_msg::kOutput, "");  // the seat is the watcher's
      out_stuck_since_ = -1;
      lost_ = true;
      size_ = TermSize{};
      keys_ = KeyDecoder();
      notice_.clear();
      return true;
    default:
      return false;
  }
}

void Seat::ReadWatcher() {
  if (!ReadSeatBytes(watcher_fd_, in_, kReadPerService)) {
    Drop("");
    return;
  }
  while (std::optional<SeatMessage> m = TakeSeatMessage(in_)) {
    if (m->type == seat_msg::kKeys) {
      if (typed_bytes_ + m->payload.size() > kMaxTypedBytes) {
        notice_ = kKeysDropped;
        notice_until_ = clock_.MonotonicMs() + kNoticeMs;
        continue;
      }
      typed_bytes_ += m->payload.size();
      typed_.push_back(std::move(m->payload));
    } else if (m->type == seat_msg::kSize) {
      int cols = 0;
      int rows = 0;
      if (std::sscanf(m->payload.c_str(), "%d %d", &cols, &rows) == 2 && cols > 0 && rows > 0 &&
          cols < 10000 && rows < 10000) {
        size_ = TermSize{cols, rows};
      }
    } else if (m->type == 0) {
      Drop("");
      return;
    }
  }
}

void Seat::WriteOut() {
  if (out_.empty()) {
    out_stuck_since_ = -1;
    return;
  }
  ssize_t n = SendSeatBytes(watcher_fd_, out_);
  if (n < 0) {
    Drop("");
    return;
  }
  int64_t now = clock_.MonotonicMs();
  if (n > 0) {
    out_.erase(0, static_cast<size_t>(n));
    out_stuck_since_ = out_.empty() ? -1 : now;
  } else if (out_stuck_since_ < 0) {
    out_stuck_since_ = now;
  } else if (now - out_stuck_since_ > kStallMs) {
    Drop("");  // a watcher that stopped reading must not hold the session
  }
}

void Seat::Drop(std::string_view reason) {
  if (watcher_fd_ < 0) return;
  if (!reason.empty()) {
    // A last word, when the socket takes it at once behind what waits; the
    // watcher also notices the end without it.
    AppendSeatMessage(out_, seat_msg::kEnd, reason);
    SendSeatBytes(watcher_fd_, out_);
  }
  close(watcher_fd_);
  watcher_fd_ = -1;
  holder_.clear();
  in_.clear();
  out_.clear();
  // Keys the watcher typed before it went are still the sysop's.
}

void Seat::FeedTyped(int64_t now) {
  // One terminal read at a time, and only once the decoder has given out
  // what came before: a sequence is never cut, and what waits stays bounded.
  while (!keys_.KeyWaiting() && keys_.MsUntilTimeout(now) < 0 && !typed_.empty()) {
    typed_bytes_ -= typed_.front().size();
    keys_.Feed(typed_.front(), now);
    typed_.pop_front();
  }
}

bool Seat::KeyWaiting() {
  Service();
  const int64_t now = clock_.MonotonicMs();
  keys_.Tick(now);
  for (;;) {
    FeedTyped(now);
    if (!keys_.KeyWaiting()) return false;
    // The refused key goes no further: its notice is shown instead.
    KeyDecoder copy = keys_;
    if (options_.refused_scan == 0 || copy.ReadKey() != 0 || copy.ReadKey() != options_.refused_scan) {
      return true;
    }
    keys_ = copy;
    notice_ = options_.refused_notice;
    notice_until_ = now + kNoticeMs;
  }
}

uint8_t Seat::ReadKey() {
  if (!keys_.KeyWaiting()) KeyWaiting();
  return keys_.ReadKey();
}

bool Seat::Ready() {
  Service();
  if (watcher_fd_ < 0) return false;
  int64_t now = clock_.MonotonicMs();
  if (!out_.empty() || now - last_frame_ms_ < kFrameMs) {
    frame_owed_ = true;
    return false;
  }
  frame_owed_ = false;
  last_frame_ms_ = now;
  return true;
}

int Seat::MsUntilDue() const {
  if (watcher_fd_ < 0) return -1;
  int settle = keys_.MsUntilTimeout(clock_.MonotonicMs());
  int frame = MsUntilFrame();
  if (settle < 0) return frame;
  return frame < 0 ? std::max(settle, 1) : std::min(std::max(settle, 1), frame);
}

int Seat::MsUntilFrame() const {
  if (watcher_fd_ < 0) return -1;
  bool notice_due = !notice_.empty() && notice_until_ > 0;
  if (!frame_owed_ && !notice_due) return -1;
  int64_t now = clock_.MonotonicMs();
  int64_t left = frame_owed_ ? last_frame_ms_ + kFrameMs - now : notice_until_ - now;
  return static_cast<int>(std::clamp<int64_t>(left, 1, kFrameMs));
}

bool Seat::Lost() {
  bool lost = lost_;
  lost_ = false;
  return lost;
}

bool Seat::Send(std::string_view bytes) {
  if (watcher_fd_ < 0) return false;
  AppendSeatMessage(out_, seat_msg::kOutput, bytes);
  WriteOut();
  return watcher_fd_ >= 0;
}

std::string Seat::Notice(TermSize size) {
  std::string small = SmallTerminalNotice(size);
  if (!notice_.empty() && clock_.MonotonicMs() >= notice_until_) {
    notice_.clear();
    notice_until_ = 0;
  }
  if (notice_.empty()) return small;
  std::string text = notice_;
  size_t width = size.cols > 1 ? static_cast<size_t>(size.cols - 1) : 0;
  if (text.size() > width) text.resize(width);
  return "\x1b" "7\x1b[" + std::to_string(size.rows) + ";1H\x1b[0;30;47m" + text + "\x1b[K\x1b" "8";
}

void Seat::Overlay(Frame& frame) {
  // The refused key's label goes: the seat offers no such key.
  const std::string& label = options_.refused_label;
  for (int row = ScreenBuffer::kRows - 1; !label.empty() && row <= ScreenBuffer::kRows; ++row) {
    for (int col = 1; col + static_cast<int>(label.size()) - 1 <= ScreenBuffer::kCols; ++col) {
      bool match = true;
      for (size_t i = 0; i < label.size() && match; ++i) {
        match = frame.At(col + static_cast<int>(i), row).ch == static_cast<uint8_t>(label[i]);
      }
      if (!match) continue;
      for (size_t i = 0; i < label.size(); ++i) {
        frame.cells[(row - 1) * ScreenBuffer::kCols + (col - 1 + static_cast<int>(i))].ch = ' ';
      }
    }
  }
  const int len = static_cast<int>(options_.hint.size());
  if (len == 0 || len + 2 > ScreenBuffer::kCols) return;
  // The rightmost run of blank cells in one colour with room for the hint
  // and a blank either side, on the last row, else the row above; the hint
  // goes in its middle.
  for (int row = ScreenBuffer::kRows; row >= ScreenBuffer::kRows - 1; --row) {
    int end = ScreenBuffer::kCols;  // the last cell of the run looked at
    while (end >= len + 2) {
      auto blank_as = [&](int col, uint8_t attr) {
        const Cell& c = frame.At(col, row);
        return c.ch == ' ' && c.attr == attr;
      };
      uint8_t attr = frame.At(end, row).attr;
      if (!blank_as(end, attr)) {
        --end;
        continue;
      }
      int start = end;
      while (start > 1 && blank_as(start - 1, attr)) --start;
      if (end - start + 1 >= len + 2) {
        int at = start + (end - start + 1 - len) / 2;
        for (int i = 0; i < len; ++i) {
          frame.cells[(row - 1) * ScreenBuffer::kCols + (at - 1 + i)] =
              Cell{static_cast<uint8_t>(options_.hint[static_cast<size_t>(i)]), attr};
        }
        return;
      }
      end = start - 1;
    }
  }
}

}  // namespace vek
