// The sysop's seat: a Unix-domain socket, one per node, from which a sysop
// at any terminal watches a running session's local screen and types the
// sysop's keys. To the door the seat is one more local keyboard and one
// more output for the presenter; it never blocks the door: every read and
// write is non-blocking, and a watcher whose output stalls is dropped.
//
// The sockets live in the directory VEKSEAT of the door directory (the
// working directory), mode 0700 and owned by the user the door runs as;
// each node N has the socket nodeN (mode 0600) and the lock file
// nodeN.lock, held with flock while the node runs. Names are bound and
// connected relative to the directory, so no path is ever too long for a
// socket address. A node that finds its lock free removes a socket a killed
// door left and binds anew; a node whose lock is held (a live door of the
// same number) gets no seat.
//
// Messages on the socket are a type byte, a 4-byte little-endian length and
// the payload. The watcher's first message is its request: list (the
// node's status), attach or take (the seat; the payload names the
// watcher's terminal, and the kernel names its process). Then the door sends output frames and an end with its reason;
// the watcher sends keys as its terminal typed them and its size.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/clock.h"
#include "platform/line/devices.h"
#include "platform/line/keyboard.h"
#include "platform/screen/presenter.h"

namespace vek {

inline constexpr char kSeatDirectory[] = "VEKSEAT";

namespace seat_msg {
inline constexpr char kList = 'l';    // watcher: the node's status, please
inline constexpr char kAttach = 'a';  // watcher: the seat, unless it is held
inline constexpr char kTake = 't';    // watcher: the seat, taken from its holder
inline constexpr char kKeys = 'k';    // watcher: bytes its terminal sent
inline constexpr char kSize = 'z';    // watcher: "cols rows"
inline constexpr char kStatus = 's';  // door: the status, a line per field
inline constexpr char kHeld = 'h';    // door: the seat is held, by whom
inline constexpr char kOutput = 'o';  // door: terminal bytes of a frame
inline constexpr char kEnd = 'e';     // door: the watching ends, and why
}  // namespace seat_msg

// The longest payload taken; a longer one marks a broken peer.
inline constexpr size_t kMaxSeatPayload = 1 << 20;

void AppendSeatMessage(std::string& out, char type, std::string_view payload);
// Takes the first whole message off `in`. Empty while it is incomplete;
// type 0 when the stream is broken (a payload longer than allowed).
struct SeatMessage {
  char type = 0;
  std::string payload;
};
std::optional<SeatMessage> TakeSeatMessage(std::string& in);

// The seat directory: made (0700) when missing; refused when it is no
// directory, belongs to another user or others may write it (its mode is
// set to 0700 when it is this user's). A descriptor of it, or -1 and why.
int OpenSeatDirectory(std::string* why);

// Connects to node `node`'s seat in the door directory, or -1 and why.
int ConnectSeat(int node, std::string* why);
// The nodes with a seat socket in the door directory, lowest first; none,
// and why, when the directory is another user's.
std::vector<int> SeatNodes(std::string* why = nullptr);

class Seat : public LocalKeyboard, public ScreenOutput {
 public:
  // How long a watcher's output may stay blocked before it is dropped.
  static constexpr int kStallMs = 2000;
  // The shortest time between two frames (25 a second).
  static constexpr int kFrameMs = 40;

  struct Options {
    int node = 1;
    // The node's status for a list request: lines of "name=value".
    std::function<std::string()> status;
    // An extended key the seat does not pass on, and the notice its
    // watcher sees instead (the DOS shell has no terminal at a seat).
    uint8_t refused_scan = 0;
    std::string refused_notice;
    // The hint a watcher sees on the status rows (the detach key), where
    // they leave room for it.
    std::string hint;
  };

  Seat(Clock& clock, Options options);
  ~Seat() override;
  Seat(const Seat&) = delete;
  Seat& operator=(const Seat&) = delete;

  // Takes the node's lock and binds its socket; false (and why) when the
  // node's seat cannot be had.
  bool Open(std::string* why);
  bool IsOpen() const { return listen_fd_ >= 0; }

  // Accepts and answers connections, reads the watcher's keys and sends
  // what its output holds. Never blocks.
  void Service();
  // The descriptors a wait for input should wake on.
  void AddPollFds(std::vector<int>& fds) const;
  // Milliseconds until a frame held back for the pace may go, or the
  // watcher's lone ESC is settled; -1 when nothing is due.
  int MsUntilDue() const;
  bool Attached() const { return watcher_fd_ >= 0; }
  // Who holds the seat ("pid 123 on /dev/pts/4"); empty when nobody does.
  const std::string& Holder() const { return holder_; }
  // Ends the watching with `reason` and gives the node's socket up.
  void Close(std::string_view reason);

  // LocalKeyboard: the watcher's keys.
  bool KeyWaiting() override;
  uint8_t ReadKey() override;
  int PollFd() const override { return watcher_fd_; }

  // ScreenOutput: the watcher's terminal.
  TermSize Size() override { return size_; }
  bool Ready() override;
  bool Lost() override;
  bool Send(std::string_view bytes) override;
  std::string Notice(TermSize size) override;
  // The hint at the right end of the last row, where the screen leaves it blank.
  void Overlay(Frame& frame) override;

 private:
  struct Pending {
    int fd;
    uid_t uid;
    pid_t pid;
    int64_t since_ms;
    std::string in;
  };
  void AcceptAll();
  void ServePending();
  // A newcomer's request; true when it became the watcher.
  bool Answer(Pending& p, const SeatMessage& request);
  void ReadWatcher();
  void WriteOut();
  void Drop(std::string_view reason);
  void TakeKeys(std::string_view bytes);
  int MsUntilFrame() const;

  Clock& clock_;
  Options options_;
  int dir_fd_ = -1;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::string socket_name_;
  std::vector<Pending> pending_;
  int watcher_fd_ = -1;
  std::string holder_;
  std::string in_;
  std::string out_;
  int64_t out_stuck_since_ = -1;  // when the output last stopped moving
  int64_t last_frame_ms_ = -1000000;
  bool frame_owed_ = false;
  bool lost_ = true;
  TermSize size_{};
  KeyDecoder keys_;
  std::string notice_;
  int64_t notice_until_ = 0;
};

// What a watcher's terminal does while it watches a node.
struct WatchEnd {
  bool detached = false;  // the detach key
  std::string reason;     // otherwise what the door said, or that it went
};

// Watches on the connected seat `fd` (its attach already answered): the
// terminal on `in_fd`/`out_fd` raw on the alternate screen, the door's
// frames shown, keys sent, its size sent when it changes; `detach_key`
// ends the watching and is never sent; so does a signal InstallEndSignals
// handles. `received` is what came after the attach's answer.
WatchEnd RunWatch(int fd, int in_fd, int out_fd, uint8_t detach_key, std::string received);

// Sends the request and waits at most `timeout_ms` for the first reply;
// what arrived after it lands in `rest`.
std::optional<SeatMessage> SeatRequest(int fd, char type, std::string_view payload,
                                       int timeout_ms, std::string* rest = nullptr);

// The terminal's own name for standard input ("/dev/pts/3"), or "".
std::string TerminalName(int fd);

}  // namespace vek
