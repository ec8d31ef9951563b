// The door's end of a sysop seat on a real socket in a scratch door
// directory: requests answered, keys taken, frames paced, a stalled watcher
// dropped, and the message framing itself.
#include "platform/seat/seat.h"
#include "platform/seat/watch_link.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "support/temp_dir.h"

namespace vek::test {
namespace {

// Runs a test in a fresh directory of its own, as the door runs in its door directory.
class InScratchDir : public InTempDir {
 public:
  InScratchDir() : InTempDir("vekseat") {}
};

std::string Message(char type, std::string_view payload) {
  std::string out;
  AppendSeatMessage(out, type, payload);
  return out;
}

void SendAll(int fd, const std::string& bytes) {
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// How a seat names this test process: its pid, and its terminal when its
// standard input is one (from /proc, whatever the request says).
std::string ThisHolder() {
  std::string who = "pid " + std::to_string(getpid());
  char target[256];
  ssize_t n = readlink("/proc/self/fd/0", target, sizeof target - 1);
  std::string path = n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
  if (path.rfind("/dev/pts/", 0) == 0 || path.rfind("/dev/tty", 0) == 0) who += " on " + path;
  return who;
}

Seat::Options NodeOptions(int node) {
  Seat::Options o;
  o.node = node;
  o.status = [] { return std::string("caller=Jane Caller\n"); };
  o.refused_scan = 0x20;
  o.refused_notice = "no shell here";
  o.hint = "[X] Detach";
  return o;
}

// Services the seat until `done` holds (the socket's far end needs no time,
// but the seat reads only what has arrived).
template <typename F>
void ServiceUntil(Seat& seat, F done) {
  for (int i = 0; i < 200 && !done(); ++i) {
    seat.Service();
    usleep(1000);
  }
}

TEST(SeatMessages, WholeMessagesComeOffInOrderAndABrokenLengthIsSaid) {
  std::string stream = Message('k', "abc") + Message('z', "80 25");
  std::string part = stream.substr(0, 6);
  EXPECT_FALSE(TakeSeatMessage(part).has_value());
  auto a = TakeSeatMessage(stream);
  auto b = TakeSeatMessage(stream);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->type, 'k');
  EXPECT_EQ(a->payload, "abc");
  EXPECT_EQ(b->payload, "80 25");
  EXPECT_TRUE(stream.empty());
  std::string broken = std::string("o") + std::string("\xff\xff\xff\x7f", 4);
  auto c = TakeSeatMessage(broken);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->type, 0);
}

TEST(Seat, ListAttachHoldTakeOverAndKeys) {
  InScratchDir here;
  FakeClock clock;
  Seat seat(clock, NodeOptions(3));
  std::string why;
  ASSERT_TRUE(seat.Open(&why)) << why;
  struct stat st {};
  ASSERT_EQ(stat("VEKSEAT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat("VEKSEAT/node3", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(SeatNodes(), std::vector<int>{3});

  // A second seat for the same node while this one lives gets nothing and
  // leaves the first alone.
  Seat twin(clock, NodeOptions(3));
  EXPECT_FALSE(twin.Open(&why));
  EXPECT_EQ(why, "node 3 runs already");

  int lister = ConnectSeat(3, nullptr);
  ASSERT_GE(lister, 0);
  SendAll(lister, Message(seat_msg::kList, ""));
  ServiceUntil(seat, [] { return false; });
  std::string got;
  char buf[512];
  ssize_t n = recv(lister, buf, sizeof buf, MSG_DONTWAIT);
  ASSERT_GT(n, 0);
  got.assign(buf, static_cast<size_t>(n));
  auto status = TakeSeatMessage(got);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->payload, "caller=Jane Caller\nholder=\n");
  close(lister);

  int first = ConnectSeat(3, nullptr);
  SendAll(first, Message(seat_msg::kAttach, "/dev/tty1") + Message(seat_msg::kSize, "100 30") +
                     Message(seat_msg::kKeys, "a\x1b[21~"));
  ServiceUntil(seat, [&] { return seat.Attached(); });
  ASSERT_TRUE(seat.Attached());
  const std::string first_holder = ThisHolder();  // not the "/dev/tty1" it claims
  EXPECT_EQ(seat.Holder(), first_holder);
  EXPECT_TRUE(seat.Lost());  // a new terminal: drawn in full
  EXPECT_FALSE(seat.Lost());
  EXPECT_EQ(seat.Size(), (TermSize{100, 30}));
  ASSERT_TRUE(seat.KeyWaiting());
  EXPECT_EQ(seat.ReadKey(), 'a');
  EXPECT_EQ(seat.ReadKey(), 0);
  EXPECT_EQ(seat.ReadKey(), 0x44);  // F10

  // The refused key never reaches the door; its notice is shown instead.
  SendAll(first, Message(seat_msg::kKeys, "\x1b" "d"));
  ServiceUntil(seat, [&] { return false; });
  clock.Advance(100);
  EXPECT_FALSE(seat.KeyWaiting());
  EXPECT_NE(seat.Notice(TermSize{80, 25}).find("no shell here"), std::string::npos);

  // Held: a plain attach is told by whom; a take-over ends the first watcher with a reason.
  int second = ConnectSeat(3, nullptr);
  SendAll(second, Message(seat_msg::kAttach, "\x1b[2J"));  // no terminal name: dropped
  ServiceUntil(seat, [] { return false; });
  n = recv(second, buf, sizeof buf, MSG_DONTWAIT);
  ASSERT_GT(n, 0);
  got.assign(buf, static_cast<size_t>(n));
  auto held = TakeSeatMessage(got);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->type, seat_msg::kHeld);
  EXPECT_EQ(held->payload, first_holder);
  close(second);

  int third = ConnectSeat(3, nullptr);
  SendAll(third, Message(seat_msg::kTake, ""));
  const std::string third_holder = ThisHolder();
  ServiceUntil(seat, [] { return false; });  // the take-over is answered
  EXPECT_EQ(seat.Holder(), third_holder);
  got.clear();
  while ((n = recv(first, buf, sizeof buf, MSG_DONTWAIT)) > 0) got.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(n, 0);  // closed
  std::string last;
  while (auto m = TakeSeatMessage(got)) last = std::string(1, m->type) + m->payload;
  EXPECT_EQ(last, "eThe seat of node 3 was taken over by " + third_holder + ".");
  close(first);
  close(third);
  ServiceUntil(seat, [&] { return !seat.Attached(); });
  EXPECT_FALSE(seat.Attached());

  seat.Close("");
  EXPECT_TRUE(SeatNodes().empty());
}

TEST(Seat, FramesArePacedAndAWatcherThatStopsReadingIsDropped) {
  InScratchDir here;
  FakeClock clock;
  Seat seat(clock, NodeOptions(1));
  ASSERT_TRUE(seat.Open(nullptr));
  int fd = ConnectSeat(1, nullptr);
  int small = 4096;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  SendAll(fd, Message(seat_msg::kAttach, ""));
  ServiceUntil(seat, [&] { return seat.Attached(); });
  ASSERT_TRUE(seat.Attached());

  ServiceUntil(seat, [&] { return false; });  // the attach's answer goes out
  ASSERT_TRUE(seat.Ready());
  EXPECT_TRUE(seat.Send("frame"));
  EXPECT_FALSE(seat.Ready());  // 25 frames a second at most
  EXPECT_GT(seat.MsUntilDue(), 0);
  clock.Advance(Seat::kFrameMs);
  EXPECT_TRUE(seat.Ready());

  // Frames the watcher never reads fill the socket; the seat then holds
  // them back, and drops the watcher once nothing moved for a while.
  const std::string frame(16384, 'x');
  bool held_back = false;
  for (int i = 0; i < 200 && !held_back; ++i) {
    clock.Advance(Seat::kFrameMs);
    held_back = !seat.Ready();
    if (!held_back) seat.Send(frame);
  }
  EXPECT_TRUE(held_back);
  clock.Advance(Seat::kStallMs / 2);
  seat.Service();
  EXPECT_TRUE(seat.Attached());
  clock.Advance(Seat::kStallMs + 1);
  seat.Service();
  EXPECT_FALSE(seat.Attached());
  close(fd);
}

// A flood of keys is bounded: what the door has not read beyond a few
// hundred bytes is dropped and the watcher told; idle connections never keep
// a list request out.
TEST(Seat, AKeyFloodIsDroppedAndIdleConnectionsMakeRoom) {
  InScratchDir here;
  FakeClock clock;
  Seat seat(clock, NodeOptions(7));
  ASSERT_TRUE(seat.Open(nullptr));
  int fd = ConnectSeat(7, nullptr);
  std::string flood = Message(seat_msg::kAttach, "");
  for (int i = 0; i < 200; ++i) flood += Message(seat_msg::kKeys, "abcdefghij");
  SendAll(fd, flood);
  ServiceUntil(seat, [&] { return seat.Attached(); });
  ServiceUntil(seat, [] { return false; });
  size_t keys = 0;
  while (seat.KeyWaiting()) {
    seat.ReadKey();
    ++keys;
  }
  EXPECT_GE(keys, 100u);
  EXPECT_LE(keys, 600u);
  EXPECT_NE(seat.Notice(TermSize{80, 25}).find("Keys dropped"), std::string::npos);
  // Once read, keys are taken again.
  SendAll(fd, Message(seat_msg::kKeys, "z"));
  ServiceUntil(seat, [&] { return seat.KeyWaiting(); });
  EXPECT_EQ(seat.ReadKey(), 'z');

  std::vector<int> idle;
  for (int i = 0; i < 12; ++i) idle.push_back(ConnectSeat(7, nullptr));
  ServiceUntil(seat, [] { return false; });
  int lister = ConnectSeat(7, nullptr);
  ASSERT_GE(lister, 0);
  SendAll(lister, Message(seat_msg::kList, ""));
  ServiceUntil(seat, [] { return false; });
  char buf[512];
  ssize_t n = recv(lister, buf, sizeof buf, MSG_DONTWAIT);
  EXPECT_GT(n, 0);
  close(lister);
  for (int i : idle) close(i);
  close(fd);
}

// A watcher that left while the door was busy is noticed before a newcomer
// is answered: the newcomer gets the seat, not the name of one who has gone.
TEST(Seat, AWatcherGoneMeanwhileHoldsNoSeat) {
  InScratchDir here;
  FakeClock clock;
  Seat seat(clock, NodeOptions(4));
  ASSERT_TRUE(seat.Open(nullptr));
  int first = ConnectSeat(4, nullptr);
  SendAll(first, Message(seat_msg::kAttach, "first"));
  ServiceUntil(seat, [&] { return seat.Attached(); });
  ASSERT_TRUE(seat.Attached());
  close(first);
  int second = ConnectSeat(4, nullptr);
  SendAll(second, Message(seat_msg::kAttach, "second"));
  seat.Service();  // both at once, as after a pause of the door
  EXPECT_EQ(seat.Holder(), ThisHolder());
  SendAll(second, Message(seat_msg::kKeys, "2"));
  ServiceUntil(seat, [&] { return seat.KeyWaiting(); });
  EXPECT_EQ(seat.ReadKey(), '2');  // the second one's keys: it holds the seat
  close(second);
}

TEST(Seat, AKilledDoorsSocketIsTakenBackAtTheNodesNextStart) {
  InScratchDir here;
  FakeClock clock;
  {
    Seat old(clock, NodeOptions(2));
    ASSERT_TRUE(old.Open(nullptr));
  }
  // What a door killed on the spot leaves: the socket, no listener, no lock.
  ASSERT_EQ(mkdir("VEKSEAT", 0700) == 0 || errno == EEXIST, true);
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, "VEKSEAT/node2");
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(stale);
  std::string why;
  EXPECT_LT(ConnectSeat(2, &why), 0);
  EXPECT_EQ(why, "node 2 is not running");

  Seat again(clock, NodeOptions(2));
  ASSERT_TRUE(again.Open(&why)) << why;
  int fd = ConnectSeat(2, nullptr);
  EXPECT_GE(fd, 0);
  close(fd);
}

// A listener the watcher cannot trust gets no keys: a seat directory
// others may enter, a link to another door directory's seats, one of
// another user, a door directory others may write (as root), and a
// listener of another user (as root: a child binds, takes the nobody user,
// then listens, so the socket carries that user).
TEST(Seat, AWatcherConnectsOnlyToADoorOfTheDoorDirectorysOwner) {
  InScratchDir here;
  auto listener = [](const char* path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  };
  ASSERT_EQ(mkdir("VEKSEAT", 0700), 0);
  int own = listener("VEKSEAT/node5");
  ASSERT_EQ(listen(own, 1), 0);
  std::string why;
  int fd = ConnectSeat(5, &why);
  ASSERT_GE(fd, 0) << why;  // the owner's own seat
  close(fd);

  ASSERT_EQ(chmod("VEKSEAT", 0777), 0);
  EXPECT_LT(ConnectSeat(5, &why), 0);
  EXPECT_EQ(why, "VEKSEAT has mode 0777, not 0700; no seat in it is watched");
  EXPECT_TRUE(SeatNodes(&why).empty());
  ASSERT_EQ(chmod("VEKSEAT", 0700), 0);

  // Another door directory's seats through a link: never followed.
  ASSERT_EQ(rename("VEKSEAT", "elsewhere"), 0);
  ASSERT_EQ(symlink("elsewhere", "VEKSEAT"), 0);
  EXPECT_LT(ConnectSeat(5, &why), 0);
  EXPECT_EQ(why, "VEKSEAT is a link or no directory; no seat is watched through it");
  why.clear();
  EXPECT_TRUE(SeatNodes(&why).empty());
  EXPECT_FALSE(why.empty());
  ASSERT_EQ(unlink("VEKSEAT"), 0);
  ASSERT_EQ(rename("elsewhere", "VEKSEAT"), 0);
  close(own);

  if (geteuid() != 0) GTEST_SKIP() << "other users' seats and listeners need root";
  // VEKSEAT another user made: not the door directory owner's.
  ASSERT_EQ(chown("VEKSEAT", 65534, 65534), 0);
  EXPECT_LT(ConnectSeat(5, &why), 0);
  EXPECT_NE(why.find("VEKSEAT belongs to "), std::string::npos) << why;
  EXPECT_NE(why.find("(uid 65534), not to the door directory's owner"), std::string::npos) << why;
  ASSERT_EQ(chown("VEKSEAT", 0, 0), 0);

  // A door directory other users may write: root watches nothing there.
  ASSERT_EQ(chmod(".", 0777), 0);
  EXPECT_LT(ConnectSeat(5, &why), 0);
  EXPECT_NE(why.find("may be written by other users"), std::string::npos) << why;
  ASSERT_EQ(chmod(".", 0700), 0);

  int other = listener("VEKSEAT/node6");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    if (setuid(65534) != 0 || listen(other, 1) != 0) _exit(1);
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_LT(ConnectSeat(6, &why), 0);
  EXPECT_NE(why.find("node 6's seat is served by "), std::string::npos) << why;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(other);
  close(ready[0]);
  close(ready[1]);
}

// What a seat's frames may do to the watcher's terminal: draw, nothing else.
TEST(FrameFilter, PassesCursorMovesColoursAndTextAndDropsEveryOtherSequence) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"\x1b[?25l\x1b[0m\x1b[H\x1b[2J", "\x1b[?25l\x1b[0m\x1b[H\x1b[2J"},
      {"\x1b[3;7H\x1b[0;93;44mOil\x1b[5C\x1b[K\r\n\a", "\x1b[3;7H\x1b[0;93;44mOil\x1b[5C\x1b[K\r\n\a"},
      {"\x1b" "7\x1b[25;1H\x1b[0;30;47mnote\x1b" "8", "\x1b" "7\x1b[25;1H\x1b[0;30;47mnote\x1b" "8"},
      {"\xe2\x96\x88\xc2\xb0", "\xe2\x96\x88\xc2\xb0"},                 // glyphs in UTF-8
      {"a\x1b]0;TITLE SET BY seatevil\x07" "b", "ab"},                  // a title
      {"a\x1b]52;c;aHVudGVyMg==\x1b\\b", "ab"},                          // the clipboard
      {"\x1bP+q544e\x1b\\\x1b_apc\x1b\\\x1b^pm\x1b\\", ""},            // DCS, APC, PM
      {"\x1b[?1049h\x1b[?1000h\x1b[?2004h\x1b[4h\x1b[?25h", "\x1b[?25h"},  // modes
      {"\x1b[6n\x1b[c\x1b[>c\x1b[21t\x1b[2 q\x1b[1;2r", ""},           // reports, the window
      {"\x1b(0\x1b)B\x1b#8\x1b" "c\x0e\x0f\x05", ""},                  // charsets, reset
      {"\xc2\x9b" "1m\xc2\x9d" "0;x\x07", "1m0;x\a"},                   // C1 controls in UTF-8
      {"\x9b" "31m", "31m"},                                            // a lone C1 byte
      {"\x1b[" + std::string(40, '1') + "m", ""},                       // a runaway parameter
  };
  for (const Case& c : cases) {
    FrameFilter filter;
    EXPECT_EQ(filter.Pass(c.in), c.out) << testing::PrintToString(c.in);
  }
  // A sequence split between frames stays dropped whole, and text after it flows.
  FrameFilter split;
  EXPECT_EQ(split.Pass("x\x1b]0;ti"), "x");
  EXPECT_EQ(split.Pass("tle\x07y\x1b["), "y");
  EXPECT_EQ(split.Pass("1;2Hz"), "\x1b[1;2Hz");
}

TEST(Seat, TheHintGoesWhereTheLastRowsAreBlank) {
  FakeClock clock;
  Seat seat(clock, NodeOptions(1));
  Frame frame;
  for (Cell& c : frame.cells) c = Cell{' ', 0x70};
  for (int col = 60; col <= 80; ++col) frame.cells[24 * 80 + col - 1] = Cell{'T', 0x70};
  seat.Overlay(frame);
  std::string row25;
  for (int col = 1; col <= 80; ++col) row25.push_back(static_cast<char>(frame.At(col, 25).ch));
  EXPECT_EQ(row25.substr(24, 10), "[X] Detach");  // in the middle of columns 1-59
  for (Cell& c : frame.cells) c = Cell{'F', 0x70};
  Frame full = frame;
  seat.Overlay(full);
  EXPECT_TRUE(full.cells == frame.cells);  // no room: nothing covered
}

}  // namespace
}  // namespace vek::test
