#include "door/seat_watch.h"

#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include "platform/line/keyboard.h"
#include "platform/process/signals.h"
#include "platform/screen/local_text.h"
#include "platform/screen/tty.h"
#include "platform/seat/seat_wire.h"
#include "platform/seat/watch_link.h"

namespace vek {
namespace {

// How long a running node has to answer.
constexpr int kAnswerMs = 2000;

std::map<std::string, std::string> Fields(const std::string& status) {
  std::map<std::string, std::string> out;
  size_t at = 0;
  while (at < status.size()) {
    size_t end = status.find('\n', at);
    if (end == std::string::npos) end = status.size();
    std::string line = status.substr(at, end - at);
    size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = PrintableText(line.substr(eq + 1));
    at = end + 1;
  }
  return out;
}

// Cutting the text first keeps width - text.size() from wrapping below zero. With width 4, "12"
// set right becomes two spaces and "12".
std::string Padded(std::string text, size_t width, bool right = false) {
  if (text.size() > width) text.resize(width);
  std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

void Say(const std::string& line) { WriteLocalLine(line, 1); }
void Complain(const std::string& line) { WriteLocalLine("VEKOIL --watch: " + line, 2); }

// What a watcher's terminal does while it watches a node.
struct WatchEnd {
  bool detached = false;  // the detach key
  std::string reason;     // otherwise what the door said, or that it went
};

// Shows what the door sent: its frames, one write each as the door painted
// them, through the link's filter (only cursor moves, colours and text reach
// the terminal); true when the watching ends (the door's end, or a broken stream).
bool ShowFromDoor(WatchLink& link, std::string& in, WatchEnd& end) {
  bool ended = false;
  while (std::optional<SeatMessage> m = TakeSeatMessage(in)) {
    if (m->type == seat_msg::kOutput) {
      if (!link.Show(m->payload)) ended = true;
    } else if (m->type == seat_msg::kEnd) {
      end.reason = PrintableText(m->payload);
      ended = true;
    } else if (m->type == 0) {
      return true;  // a broken stream: what follows cannot be read
    }
  }
  return ended;
}

// Watches on the connected seat `fd` (its attach already answered): this
// terminal raw on the alternate screen, the door's frames shown, keys sent,
// its size sent when it changes; the detach key ends the watching and is
// never sent; so does a signal InstallEndSignals handles. `in` is what came
// after the attach's answer.
WatchEnd RunWatch(int fd, std::string in) {
  RawModeGuard raw(0, 1);
  WatchLink link(fd, 0, 1);
  WatchEnd end;
  TermSize size{-1, -1};
  for (bool first = true;; first = false) {
    // A terminate, interrupt or hang-up ends the watching here, so the guard
    // gives the terminal its mode and its screen back.
    if (EndSignalPending()) break;
    TermSize now = link.TerminalSize();
    if (now != size) {
      size = now;
      if (!link.Send(seat_msg::kSize, std::to_string(size.cols) + " " + std::to_string(size.rows))) {
        break;
      }
    }
    // What came with the answer is shown before the first wait.
    if (first) {
      if (ShowFromDoor(link, in, end)) break;
      continue;
    }
    std::optional<WatchLink::Ready> ready = link.Wait(250);
    if (!ready) break;
    if (ready->door && (!link.Receive(in) || ShowFromDoor(link, in, end))) break;
    if (ready->typed) {
      std::optional<std::string> typed = link.ReadTyped();
      if (!typed) break;
      size_t cut = typed->find(kDetachKey);
      if (cut != std::string::npos) typed->resize(cut);
      if (!typed->empty() && !link.Send(seat_msg::kKeys, *typed)) break;
      if (cut != std::string::npos) {
        end.detached = true;
        break;
      }
    }
  }
  return end;
}

int List() {
  std::string why;
  std::vector<int> nodes = SeatNodes(&why);
  if (!why.empty()) {
    Complain(why.find("belong to another user") != std::string::npos
                 ? why + "; watch as the user the door runs as"
                 : why);
    return 1;
  }
  std::vector<std::string> rows;
  for (int node : nodes) {
    std::string why;
    int fd = ConnectSeat(node, &why);
    std::optional<SeatMessage> reply;
    if (fd >= 0) {
      reply = SeatRequest(fd, seat_msg::kList, "", kAnswerMs);
      close(fd);
    } else if (why.find("not running") != std::string::npos) {
      continue;  // a socket a killed door left; its node's next start takes it back
    } else if (why.find("does not answer") == std::string::npos) {
      rows.push_back(Padded(std::to_string(node), 4, true) + "  (not watched: " + why + ")");
      continue;
    }
    if (!reply || reply->type != seat_msg::kStatus) {
      rows.push_back(Padded(std::to_string(node), 4, true) + "  (running, does not answer)");
      continue;
    }
    auto f = Fields(reply->payload);
    rows.push_back(Padded(std::to_string(node), 4, true) + "  " + Padded(f["caller"], 25) + " " +
                   Padded(f["time_on"], 7, true) + " " + Padded(f["time_left"], 9, true) + "  " +
                   Padded(f["doing"], 12) + "  " +
                   (f["holder"].empty() ? "free" : "watched by " + f["holder"]));
  }
  if (rows.empty()) {
    Say("No node of this door directory is running.");
    return 0;
  }
  Say("Node  Caller                    Time On Time Left  Doing         Seat");
  for (const std::string& row : rows) Say(row);
  return 0;
}

int Attach(int node) {
  char request = seat_msg::kAttach;
  for (;;) {
    std::string why;
    int fd = ConnectSeat(node, &why);
    if (fd < 0) {
      Complain(why);
      return 1;
    }
    std::string rest;
    // No payload: the door names the holder itself, from the kernel.
    std::optional<SeatMessage> reply = SeatRequest(fd, request, {}, kAnswerMs, &rest);
    if (!reply) {
      close(fd);
      Complain("node " + std::to_string(node) + " did not answer");
      return 1;
    }
    if (reply->type == seat_msg::kHeld && request == seat_msg::kAttach) {
      close(fd);
      WriteLocalText("The seat of node " + std::to_string(node) + " is held by " +
                     PrintableText(reply->payload) +
                     ". Take it over? (Y/N) ");
      std::optional<std::string> answer = ReadLocalLine(0, 80);
      if (!answer || answer->empty() || (answer->at(0) != 'y' && answer->at(0) != 'Y')) {
        Say("The seat stays where it is.");
        return 1;
      }
      request = seat_msg::kTake;
      continue;
    }
    if (reply->type != seat_msg::kOutput) {
      close(fd);
      Complain("node " + std::to_string(node) + " refused the seat");
      return 1;
    }
    // Killed while watching, the terminal still gets its mode back.
    InstallEndSignals();
    WatchEnd end = RunWatch(fd, rest);
    close(fd);
    if (EndSignalPending()) return 128 + PendingSignal();
    if (end.detached) {
      Say("Detached from node " + std::to_string(node) + "; the session goes on.");
    } else {
      Say(end.reason.empty() ? "Node " + std::to_string(node) + " is gone." : end.reason);
    }
    return 0;
  }
}

}  // namespace

int RunWatchCommand(const std::vector<std::string>& args) {
  if (args.empty()) return List();
  const std::string& n = args[0];
  // Five digits at most keep std::stoi within int; the test below relies on this being checked
  // first.
  bool number = !n.empty() && n.size() <= 5 && n.find_first_not_of("0123456789") == std::string::npos;
  if (!number || std::stoi(n) < 1 || args.size() > 1) {
    Complain("usage: VEKOIL --watch [node]");
    return 1;
  }
  return Attach(std::stoi(n));
}

}  // namespace vek
