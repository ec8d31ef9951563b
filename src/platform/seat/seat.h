// The door's end of the sysop's seat: a Unix-domain socket, one per node,
// from which a sysop at any terminal watches a running session's local
// screen and types the sysop's keys. To the door the seat is one more local
// keyboard and one more output for the presenter; it never blocks the door:
// every read and write is non-blocking, and a watcher whose output stalls
// is dropped.
//
// A node that finds its lock free removes a socket a killed door left and
// binds anew; a node whose lock is held (a live door of the same number)
// gets no seat. The wire (directory, sockets, messages) is in seat_wire.h.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/clock.h"
#include "platform/line/devices.h"
#include "platform/line/keyboard.h"
#include "platform/screen/presenter.h"
#include "platform/seat/node_lock.h"
#include "platform/seat/seat_wire.h"

namespace vek {

class Seat : public LocalKeyboard, public ScreenOutput {
 public:
  // How long a watcher's output may stay blocked before it is dropped.
  static constexpr int kStallMs = 2000;
  // The shortest time between two frames (25 a second).
  static constexpr int kFrameMs = 40;

  struct Options {
    int node = 1;
    // The session holds the node's lock already (NodeLock): the seat takes none.
    bool node_held = false;
    // The node's status for a list request: lines of "name=value".
    std::function<std::string()> status;
    // An extended key the seat does not pass on, and the notice its
    // watcher sees instead (the DOS shell has no terminal at a seat).
    uint8_t refused_scan = 0;
    std::string refused_notice;
    // That key's label on the status rows, left out of the seat's frames.
    std::string refused_label;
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
  // Hands the decoder the next terminal reads the watcher sent.
  void FeedTyped(int64_t now);
  void WriteOut();
  void Drop(std::string_view reason);
  int MsUntilFrame() const;

  Clock& clock_;
  Options options_;
  int dir_fd_ = -1;
  NodeLock lock_;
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
  std::deque<std::string> typed_;  // the watcher's key messages not yet decoded
  size_t typed_bytes_ = 0;
  std::string notice_;
  int64_t notice_until_ = 0;
};

}  // namespace vek
