#include "platform/seat/seat_wire.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vek {
namespace {

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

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

std::string UserName(uid_t uid) {
  passwd pw{};
  passwd* found = nullptr;
  char buf[1024];
  if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found != nullptr) {
    return std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
  }
  return "uid " + std::to_string(uid);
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
  // The seats are kept by the user the door directory belongs to: a door of
  // anyone else (root among them) makes none, so it never leaves the owner's
  // doors a seat directory they cannot use.
  struct stat here {};
  if (stat(".", &here) != 0) return fail(Errno("the door directory"));
  const uid_t me = geteuid();
  if (here.st_uid != me) {
    return fail("the door runs as " + UserName(me) + ", the door directory belongs to " +
                UserName(here.st_uid) + "; run the door as its owner to have a seat");
  }
  // A VEKSEAT of another user (left by a door that ran as root) or no
  // directory is moved aside, and a fresh one made.
  struct stat old {};
  if (lstat(kSeatDirectory, &old) == 0 && (!S_ISDIR(old.st_mode) || old.st_uid != me)) {
    const std::string base = std::string(kSeatDirectory) + "." +
                             (old.st_uid == 0 ? std::string("root") : "uid" + std::to_string(old.st_uid));
    std::string aside = base;
    struct stat taken {};
    for (int n = 2; n <= 9 && lstat(aside.c_str(), &taken) == 0; ++n) aside = base + std::to_string(n);
    if (rename(kSeatDirectory, aside.c_str()) != 0) {
      return fail(std::string(kSeatDirectory) + " belongs to " + UserName(old.st_uid) +
                  " and cannot be moved aside (" + std::strerror(errno) + "); remove it as " +
                  (old.st_uid == 0 ? std::string("root") : UserName(old.st_uid)) +
                  " (rm -r VEKSEAT in the door directory)");
    }
    if (why != nullptr) {
      *why = std::string(kSeatDirectory) + " was " + UserName(old.st_uid) +
             "'s (a door ran as that user); moved aside to " + aside + " for that user to remove";
    }
  }
  if (mkdir(kSeatDirectory, 0700) != 0 && errno != EEXIST) return fail(Errno(kSeatDirectory));
  int fd = open(kSeatDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail(Errno(kSeatDirectory));
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    close(fd);
    return fail(Errno(kSeatDirectory));
  }
  if (st.st_uid != me) {
    close(fd);
    return fail(std::string(kSeatDirectory) + " belongs to another user");
  }
  if ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0) {
    close(fd);
    return fail(Errno(kSeatDirectory));
  }
  return fd;
}

int OpenWatchedSeats(uid_t& owner, std::string* why) {
  auto fail = [why](std::string text) {
    if (why != nullptr) *why = std::move(text);
    return -1;
  };
  struct stat here {};
  if (stat(".", &here) != 0) return fail(Errno("the door directory"));
  owner = here.st_uid;
  const uid_t me = geteuid();
  if (me != owner && me != 0) return fail("the seats belong to another user");
  if (me == 0 && (here.st_mode & 022) != 0) {
    return fail("the door directory may be written by other users than its owner " +
                UserName(owner) + "; root watches no seat there (chmod go-w it first)");
  }
  int dir = open(kSeatDirectory, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) {
    if (errno == EACCES) return fail("the seats belong to another user");
    if (errno == ELOOP || errno == ENOTDIR) {
      return fail(std::string(kSeatDirectory) + " is a link or no directory; no seat is watched through it");
    }
    return fail("no door runs in this directory");
  }
  struct stat st {};
  if (fstat(dir, &st) != 0) {
    close(dir);
    return fail(Errno(kSeatDirectory));
  }
  if (st.st_uid != owner) {
    close(dir);
    std::string text = std::string(kSeatDirectory) + " belongs to " + UserName(st.st_uid) +
                       ", not to the door directory's owner " + UserName(owner) +
                       "; no seat in it is watched";
    if (st.st_uid == 0) {
      text += " (a door ran as root: remove " + std::string(kSeatDirectory) +
              " as root, or start the owner's door, which replaces it)";
    }
    return fail(text);
  }
  if ((st.st_mode & 07777) != 0700) {
    close(dir);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return fail(std::string(kSeatDirectory) + " has mode " + mode +
                ", not 0700; no seat in it is watched");
  }
  return dir;
}

int ConnectSeat(int node, std::string* why) {
  auto fail = [why](std::string text) {
    if (why != nullptr) *why = std::move(text);
    return -1;
  };
  uid_t owner = 0;
  int dir = OpenWatchedSeats(owner, why);
  if (dir < 0) return -1;
  // Not blocking: a door too busy to take connections must not hold the
  // watcher up.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    close(dir);
    return fail(Errno("socket"));
  }
  std::string name = SeatSocketName(node);
  int r = InDirectory(dir, [&] {
    sockaddr_un addr = Address(name);
    return connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  });
  int saved = errno;
  close(dir);
  if (r != 0) {
    close(fd);
    if (saved == EACCES || saved == EPERM) return fail("the seat belongs to another user");
    if (saved == EAGAIN) return fail("node " + std::to_string(node) + " does not answer");
    return fail("node " + std::to_string(node) + " is not running");
  }
  // The sysop's keys go only to a door of the user the door directory
  // belongs to; a listener of anyone else could be someone's trap.
  uid_t peer = 0;
  pid_t peer_pid = 0;
  const bool known = PeerOf(fd, peer, peer_pid);
  if (!known || peer != owner) {
    close(fd);
    return fail("node " + std::to_string(node) + "'s seat is served by " +
                (known ? UserName(peer) : std::string("an unknown user")) +
                ", not by the door directory's owner " + UserName(owner) + "; not watched");
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::vector<int> SeatNodes(std::string* why) {
  std::vector<int> nodes;
  uid_t owner = 0;
  std::string failed;
  int dir = OpenWatchedSeats(owner, &failed);
  if (dir < 0) {
    if (why != nullptr && failed != "no door runs in this directory") *why = failed;
    return nodes;
  }
  DIR* d = fdopendir(dir);
  if (d == nullptr) {
    close(dir);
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

std::string PrintableText(std::string_view text) {
  std::string out;
  for (char c : text) out.push_back(c >= ' ' && c < 0x7F ? c : '?');
  return out;
}

std::string SeatSocketName(int node) { return "node" + std::to_string(node); }

int ListenSeat(int dir_fd, const std::string& name, std::string* why) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (why != nullptr) *why = Errno("socket");
    return -1;
  }
  int r = InDirectory(dir_fd, [&] {
    mode_t old = umask(077);
    sockaddr_un addr = Address(name);
    int b = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old);
    return b;
  });
  if (r != 0 || fchmodat(dir_fd, name.c_str(), 0600, 0) != 0 || listen(fd, 8) != 0) {
    if (why != nullptr) *why = Errno(name.c_str());
    close(fd);
    unlinkat(dir_fd, name.c_str(), 0);
    return -1;
  }
  return fd;
}

int AcceptSeat(int listen_fd, uid_t& uid, pid_t& pid) {
  for (;;) {
    int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return -1;
    if (PeerOf(fd, uid, pid)) return fd;
    close(fd);
  }
}

ssize_t SendSeatBytes(int fd, std::string_view bytes) {
  ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n >= 0) return n;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  return -1;
}

bool ReadSeatBytes(int fd, std::string& into, size_t limit) {
  for (size_t read = 0; read < limit;) {
    char buf[4096];
    ssize_t n = recv(fd, buf, std::min(sizeof buf, limit - read), MSG_DONTWAIT);
    if (n > 0) {
      read += static_cast<size_t>(n);
      into.append(buf, static_cast<size_t>(n));
      if (into.size() > kMaxSeatPayload + 5) return false;
      continue;
    }
    if (n == 0) return false;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
  return true;  // the rest at the next look
}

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

}  // namespace vek
