#include "platform/seat/seat.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/process/signals.h"
#include "platform/screen/tty.h"

namespace vek {
namespace {

// How long a newcomer may take to say what it wants.
constexpr int kRequestMs = 2000;
// How long a notice stays on the watcher's last row.
constexpr int kNoticeMs = 4000;
// Connections waiting for their request at most; further ones are turned away.
constexpr size_t kMaxPending = 8;

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string NodeName(int node) { return "node" + std::to_string(node); }

// Runs `call` with the working directory at `dir_fd`, so a socket's name is
// short whatever the door directory's path; the directory comes back after.
template <typename F>
int InDirectory(int dir_fd, F call) {
  int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) return -1;
  int result = -1;
  if (fchdir(dir_fd) == 0) {
    result = call();
    int saved = errno;
    if (fchdir(here) != 0) result = -1;
    errno = saved;
  }
  close(here);
  return result;
}

sockaddr_un Address(const std::string& name) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, name.data(), std::min(name.size(), sizeof addr.sun_path - 1));
  return addr;
}

bool PeerOf(int fd, uid_t& uid, pid_t& pid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  uid = cred.uid;
  pid = cred.pid;
  return true;
}

// Writes what the socket takes now; -1 when the peer is gone.
ssize_t SendSome(int fd, std::string_view bytes) {
  ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n >= 0) return n;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  return -1;
}

// Reads what waits; false when the peer has gone.
bool ReadSome(int fd, std::string& into) {
  for (;;) {
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      into.append(buf, static_cast<size_t>(n));
      if (into.size() > kMaxSeatPayload + 5) return false;
      continue;
    }
    if (n == 0) return false;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
}

bool WriteAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

void AppendSeatMessage(std::string& out, char type, std::string_view payload) {
  uint32_t n = static_cast<uint32_t>(payload.size());
  out.push_back(type);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  out.append(payload);
}

std::optional<SeatMessage> TakeSeatMessage(std::string& in) {
  if (in.size() < 5) return std::nullopt;
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(static_cast<uint8_t>(in[1 + i])) << (8 * i);
  if (n > kMaxSeatPayload || in[0] == 0) return SeatMessage{};
  if (in.size() < 5 + static_cast<size_t>(n)) return std::nullopt;
  SeatMessage m{in[0], in.substr(5, n)};
  in.erase(0, 5 + static_cast<size_t>(n));
  return m;
}

int OpenSeatDirectory(std::string* why) {
  auto fail = [why](std::string text) {
    if (why != nullptr) *why = std::move(text);
    return -1;
  };
  if (mkdir(kSeatDirectory, 0700) != 0 && errno != EEXIST) return fail(Errno(kSeatDirectory));
  int fd = open(kSeatDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail(Errno(kSeatDirectory));
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    return fail(Errno(kSeatDirectory));
  }
  if (st.st_uid != geteuid()) {
    close(fd);
    return fail(std::string(kSeatDirectory) + " belongs to another user");
  }
  if ((st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) {
    close(fd);
    return fail(Errno(kSeatDirectory));
  }
  return fd;
}

int ConnectSeat(int node, std::string* why) {
  auto fail = [why](std::string text) {
    if (why != nullptr) *why = std::move(text);
    return -1;
  };
  int dir = open(kSeatDirectory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    if (errno == EACCES) return fail("the seats belong to another user");
    return fail("no door runs in this directory");
  }
  // Not blocking: a door too busy to take connections must not hold the
  // watcher up.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    close(dir);
    return fail(Errno("socket"));
  }
  std::string name = NodeName(node);
  int r = InDirectory(dir, [&] {
    sockaddr_un addr = Address(name);
    return connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  });
  int saved = errno;
  struct stat st {};
  const bool dir_known = fstat(dir, &st) == 0;
  close(dir);
  if (r != 0) {
    close(fd);
    if (saved == EACCES || saved == EPERM) return fail("the seat belongs to another user");
    if (saved == EAGAIN) return fail("node " + std::to_string(node) + " does not answer");
    return fail("node " + std::to_string(node) + " is not running");
  }
  // The sysop's keys go only to a door of the user the seats belong to: the
  // watcher's own, or any when root watches. A seat directory others may
  // write to, or a listener of another user, could be someone else's trap.
  uid_t peer = 0;
  pid_t peer_pid = 0;
  if (!dir_known || (st.st_mode & 022) != 0 || (st.st_uid != geteuid() && geteuid() != 0) ||
      !PeerOf(fd, peer, peer_pid) || peer != st.st_uid) {
    close(fd);
    return fail("the seat belongs to another user");
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::vector<int> SeatNodes(std::string* why) {
  std::vector<int> nodes;
  DIR* d = opendir(kSeatDirectory);
  if (d == nullptr) {
    if (why != nullptr && (errno == EACCES || errno == EPERM)) {
      *why = "the seats belong to another user";
    }
    return nodes;
  }
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name.size() < 5 || name.substr(0, 4) != "node") continue;
    std::string_view digits = name.substr(4);
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(),
                                          [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    nodes.push_back(std::stoi(std::string(digits)));
  }
  closedir(d);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

std::string TerminalName(int fd) {
  const char* name = isatty(fd) ? ttyname(fd) : nullptr;
  return name != nullptr ? name : "";
}

// --- The door's end -------------------------------------------------------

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
  socket_name_ = NodeName(options_.node);
  std::string lock_name = socket_name_ + ".lock";
  lock_fd_ = openat(dir_fd_, lock_name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) return fail(Errno(lock_name.c_str()));
  if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    return fail("node " + std::to_string(options_.node) + " runs already");
  }
  // The lock is ours: a socket of that name was left by a door that was killed.
  unlinkat(dir_fd_, socket_name_.c_str(), 0);
  listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return fail(Errno("socket"));
  int r = InDirectory(dir_fd_, [&] {
    mode_t old = umask(077);
    sockaddr_un addr = Address(socket_name_);
    int b = bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old);
    return b;
  });
  if (r != 0 || fchmodat(dir_fd_, socket_name_.c_str(), 0600, 0) != 0 || listen(listen_fd_, 8) != 0) {
    return fail(Errno(socket_name_.c_str()));
  }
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
  if (lock_fd_ >= 0) {
    close(lock_fd_);  // releases the lock; the file stays for the node's next run
    lock_fd_ = -1;
  }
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
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    uid_t uid = 0;
    pid_t pid = 0;
    // Only the door's own user (and root) may sit at its seat.
    if (!PeerOf(fd, uid, pid) || (uid != geteuid() && uid != 0) || pending_.size() >= kMaxPending) {
      close(fd);
      continue;
    }
    pending_.push_back(Pending{fd, uid, pid, clock_.MonotonicMs(), {}});
  }
}

void Seat::ServePending() {
  int64_t now = clock_.MonotonicMs();
  for (size_t i = 0; i < pending_.size();) {
    Pending& p = pending_[i];
    bool alive = ReadSome(p.fd, p.in);
    std::optional<SeatMessage> request = alive ? TakeSeatMessage(p.in) : std::nullopt;
    if (request) {
      Pending taken = std::move(p);
      pending_.erase(pending_.begin() + static_cast<long>(i));
      if (!Answer(taken, *request)) close(taken.fd);
      continue;
    }
    if (!alive || now - p.since_ms > kRequestMs) {
      close(p.fd);
      pending_.erase(pending_.begin() + static_cast<long>(i));
      continue;
    }
    ++i;
  }
}

bool Seat::Answer(Pending& p, const SeatMessage& request) {
  std::string reply;
  // Who asks: the process the kernel names, and the terminal it says it runs on.
  std::string who = "pid " + std::to_string(p.pid);
  const std::string& tty = request.payload;
  if (!tty.empty() && tty.size() <= 64 &&
      std::all_of(tty.begin(), tty.end(), [](char c) { return c > ' ' && c < 0x7F; })) {
    who += " on " + tty;
  }
  switch (request.type) {
    case seat_msg::kList: {
      std::string status = options_.status ? options_.status() : "";
      status += "holder=" + holder_ + "\n";
      AppendSeatMessage(reply, seat_msg::kStatus, status);
      SendSome(p.fd, reply);
      return false;
    }
    case seat_msg::kAttach:
    case seat_msg::kTake:
      if (watcher_fd_ >= 0 && request.type == seat_msg::kAttach) {
        AppendSeatMessage(reply, seat_msg::kHeld, holder_);
        SendSome(p.fd, reply);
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
  if (!ReadSome(watcher_fd_, in_)) {
    Drop("");
    return;
  }
  while (std::optional<SeatMessage> m = TakeSeatMessage(in_)) {
    if (m->type == seat_msg::kKeys) {
      TakeKeys(m->payload);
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

void Seat::TakeKeys(std::string_view bytes) { keys_.Feed(bytes, clock_.MonotonicMs()); }

void Seat::WriteOut() {
  if (out_.empty()) {
    out_stuck_since_ = -1;
    return;
  }
  ssize_t n = SendSome(watcher_fd_, out_);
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
    SendSome(watcher_fd_, out_);
  }
  close(watcher_fd_);
  watcher_fd_ = -1;
  holder_.clear();
  in_.clear();
  out_.clear();
  // Keys the watcher typed before it went are still the sysop's.
}

bool Seat::KeyWaiting() {
  Service();
  keys_.Tick(clock_.MonotonicMs());
  // The refused key goes no further: its notice is shown instead.
  while (options_.refused_scan != 0 && keys_.KeyWaiting()) {
    KeyDecoder copy = keys_;
    if (copy.ReadKey() != 0 || copy.ReadKey() != options_.refused_scan) break;
    keys_ = copy;
    notice_ = options_.refused_notice;
    notice_until_ = clock_.MonotonicMs() + kNoticeMs;
  }
  return keys_.KeyWaiting();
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

// --- The watcher's end ------------------------------------------------------

std::optional<SeatMessage> SeatRequest(int fd, char type, std::string_view payload,
                                       int timeout_ms, std::string* rest) {
  std::string out;
  AppendSeatMessage(out, type, payload);
  if (send(fd, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) {
    return std::nullopt;
  }
  std::string in;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, timeout_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return std::nullopt;
    in.append(buf, static_cast<size_t>(n));
    if (std::optional<SeatMessage> m = TakeSeatMessage(in)) {
      if (m->type == 0) return std::nullopt;
      // What came with the reply (the first frames) is the watcher's to read.
      if (rest != nullptr) *rest = std::move(in);
      return m;
    }
  }
}

namespace {

TermSize SizeOf(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    return TermSize{ws.ws_col, ws.ws_row};
  }
  return TermSize{};
}

}  // namespace

WatchEnd RunWatch(int fd, int in_fd, int out_fd, uint8_t detach_key, std::string in) {
  RawModeGuard raw(in_fd, out_fd);
  WatchEnd end;
  TermSize size{-1, -1};
  bool first = true;
  for (;;) {
    // A terminate, interrupt or hang-up ends the watching here, so the guard
    // gives the terminal its mode and its screen back.
    if (EndSignalPending()) break;
    TermSize now = SizeOf(out_fd);
    if (now != size) {
      size = now;
      std::string msg;
      AppendSeatMessage(msg, seat_msg::kSize, std::to_string(size.cols) + " " + std::to_string(size.rows));
      if (send(fd, msg.data(), msg.size(), MSG_NOSIGNAL) < 0) break;
    }
    pollfd p[2] = {{fd, POLLIN, 0}, {in_fd, POLLIN, 0}};
    int r = first ? 0 : poll(p, 2, 250);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0 && !first) continue;
    if (p[0].revents != 0 || first) {
      if (!first) {
        char buf[65536];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
      }
      first = false;
      bool ended = false;
      while (std::optional<SeatMessage> m = TakeSeatMessage(in)) {
        if (m->type == seat_msg::kOutput) {
          // One write a frame, as the door painted it.
          if (!WriteAllTo(out_fd, m->payload)) ended = true;
        } else if (m->type == seat_msg::kEnd) {
          end.reason = m->payload;
          ended = true;
        } else if (m->type == 0) {
          ended = true;
        }
      }
      if (ended) break;
    }
    if (p[1].revents != 0) {
      char buf[1024];
      ssize_t n = read(in_fd, buf, sizeof buf);
      if (n <= 0) break;
      std::string_view typed(buf, static_cast<size_t>(n));
      size_t cut = typed.find(static_cast<char>(detach_key));
      if (cut != std::string_view::npos) typed = typed.substr(0, cut);
      if (!typed.empty()) {
        std::string msg;
        AppendSeatMessage(msg, seat_msg::kKeys, typed);
        if (send(fd, msg.data(), msg.size(), MSG_NOSIGNAL) < 0) break;
      }
      if (cut != std::string_view::npos) {
        end.detached = true;
        break;
      }
    }
  }
  return end;
}

}  // namespace vek
