// The sysop's seat's wire: the seat directory, the node sockets in it and
// the messages on them, for the door's end (seat.h) and the watcher's
// (watch_link.h).
//
// The sockets live in the directory VEKSEAT of the door directory (the
// working directory), mode 0700 and owned by the user the door runs as;
// each node N has the socket nodeN (mode 0600) and the lock file
// nodeN.lock, held with flock while the node runs. Names are bound and
// connected relative to the directory, so no path is ever too long for a
// socket address.
//
// Messages on the socket are a type byte, a 4-byte little-endian length and
// the payload. The watcher's first message is its request: list (the
// node's status), attach or take (the seat; the payload names the
// watcher's terminal, but the door names the holder by what the kernel
// says: its process, and that process's terminal from /proc). Then the door sends output frames and an end with its reason;
// the watcher sends keys as its terminal typed them and its size.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The seat directory of the door directory (the working directory) as a
// watcher may trust it: VEKSEAT opened without following a link, a real
// directory of mode 0700 owned by the user the door directory belongs to
// (`owner`), and the watcher that user or root; root watches no door
// directory other users may write. A descriptor of it, or -1 and why.
int OpenWatchedSeats(uid_t& owner, std::string* why);
// Connects to node `node`'s seat in the trusted seat directory, its
// listener a process of the door directory's owner, or -1 and why.
int ConnectSeat(int node, std::string* why);
// The nodes with a seat socket in the trusted seat directory, lowest
// first; none, and why, when the directory is not to be trusted (nothing
// said when no door ever ran here).
std::vector<int> SeatNodes(std::string* why = nullptr);

// `text` with every byte outside printable ASCII as '?': what a door said
// is shown on the watcher's terminal only this way.
std::string PrintableText(std::string_view text);

// The name of node `node`'s socket in the seat directory ("node3").
std::string SeatSocketName(int node);

// Binds and listens on the socket `name` in the seat directory `dir_fd`
// (mode 0600, not blocking); -1 and why when it cannot.
int ListenSeat(int dir_fd, const std::string& name, std::string* why);
// Accepts one waiting connection (not blocking) and names the user and
// process at its other end; -1 when none waits. A peer whose credentials
// cannot be read is turned away.
int AcceptSeat(int listen_fd, uid_t& uid, pid_t& pid);

// Writes what the socket takes now, never blocking; -1 when the peer is gone.
ssize_t SendSeatBytes(int fd, std::string_view bytes);
// Reads what waits, at most `limit` bytes, never blocking; false when the
// peer has gone or sent more than a message can hold.
bool ReadSeatBytes(int fd, std::string& into, size_t limit);

// Sends the request and waits at most `timeout_ms` for the first reply;
// what arrived after it lands in `rest`.
std::optional<SeatMessage> SeatRequest(int fd, char type, std::string_view payload,
                                       int timeout_ms, std::string* rest = nullptr);


}  // namespace vek
