#include "door/door_host.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "door/drop_files.h"
#include "platform/screen/local_text.h"
#include "platform/process/program_end.h"
#include "platform/process/signals.h"
#include "platform/process/shell.h"
#include "platform/process/wait.h"

namespace vek {
namespace {

// A logon on the link that nobody answers gives the node back after the
// same three minutes a key wait allows.
constexpr int64_t kLogonIdleMs = 3 * 60 * 1000;
// A frame time: how often the screens move while they catch up with a caller.
constexpr int kCatchUpMs = 40;

// The sysop's keys from the door's own terminal and from the seat: whichever
// has a key first, an extended key's two bytes always from the same one.
class SysopKeys : public LocalKeyboard {
 public:
  SysopKeys(LocalKeyboard* terminal, LocalKeyboard* seat) : sources_{terminal, seat} {}

  bool KeyWaiting() override {
    if (current_ != nullptr && current_->KeyWaiting()) return true;
    current_ = nullptr;  // a key cut short (its seat went) holds nothing up
    for (LocalKeyboard* k : sources_) {
      if (k != nullptr && k->KeyWaiting()) return true;
    }
    return false;
  }
  uint8_t ReadKey() override {
    LocalKeyboard* from = current_;
    for (size_t i = 0; from == nullptr && i < 2; ++i) {
      if (sources_[i] != nullptr && sources_[i]->KeyWaiting()) from = sources_[i];
    }
    if (from == nullptr) return 0;
    uint8_t b = from->ReadKey();
    // After the 0 of an extended key its scan code comes from the same keyboard.
    current_ = current_ == nullptr && b == 0 ? from : nullptr;
    return b;
  }
  int PollFd() const override { return sources_[0] != nullptr ? sources_[0]->PollFd() : -1; }

 private:
  LocalKeyboard* sources_[2];
  LocalKeyboard* current_ = nullptr;
};

}  // namespace

LinkChoice TakeLinkSwitches(std::vector<std::string>& params, std::string& unknown) {
  LinkChoice link;
  if (const char* utf8 = std::getenv("VEKOIL_UTF8"); utf8 != nullptr) {
    if (std::string_view(utf8) == "1") link.charset = CharacterSet::kUtf8;
    if (std::string_view(utf8) == "0") link.charset = CharacterSet::kCp437;
  }
  std::vector<std::string> rest;
  for (const std::string& p : params) {
    if (p == "--stdio") {
      link.kind = LinkKind::kStdio;
    } else if (p == "--telnet") {
      link.telnet = true;
    } else if (p == "--utf8") {
      link.charset = CharacterSet::kUtf8;
    } else if (p == "--cp437") {
      link.charset = CharacterSet::kCp437;
    } else if (p.rfind("--", 0) == 0) {
      if (unknown.empty()) unknown = p;
    } else {
      rest.push_back(p);
    }
  }
  if (link.kind != LinkKind::kStdio) link.telnet = false;
  params = std::move(rest);
  return link;
}

DoorHost::DoorHost(LinkChoice link)
    : link_(link), clock_(SystemClock()), serial_(SystemClock()), line_(&serial_) {
  if (link_.kind == LinkKind::kStdio) UseStream(0, 1, link_.telnet);
  if (link_.kind == LinkKind::kSerial) WrapCharset();
}

void DoorHost::UseSocket() {
  link_.kind = LinkKind::kSocket;
  link_.telnet = true;
  UseStream(session.SocketHandle, session.SocketHandle, true);
}

void DoorHost::UseStream(int in_fd, int out_fd, bool telnet) {
  // When the door owns the connection it asks for character mode itself.
  stream_ = std::make_unique<StreamLine>(
      in_fd, out_fd, StreamLine::Options{.telnet = telnet, .negotiate = telnet}, clock_);
  line_ = stream_.get();
  WrapCharset();
}

void DoorHost::WrapCharset() {
  utf8_ = std::make_unique<Utf8Line>(*line_, link_.charset);
  line_ = utf8_.get();
}

bool DoorHost::OpenLine() {
  if (link_.kind != LinkKind::kSerial) {
    line_->ComOpen(0);
    if (session.BaudRate == 0) {
      session.BaudRate = session.LockedBaud != 0 ? session.LockedBaud : kUnknownRemoteSpeed;
    }
    return true;
  }
  line_->ComOpen(session.ComPort);
  if (!line_->IsOpen()) return false;
  line_->ComSetParams(session.LockedBaud != 0 ? session.LockedBaud : session.BaudRate, 8, 0, 1);
  return true;
}

std::string DoorHost::LineError() const { return serial_.OpenError(); }

StartupConsole DoorHost::LinkConsole() {
  auto send = [this](std::string_view text) {
    line_->ComSendBytes(text);
    WriteLocalText(text, 2);
  };
  return StartupConsole{
      send,
      [send](std::string_view text) {
        send(text);
        send("\r\n");
      },
      [this] { return ReadLinkLine(); },
  };
}

// A line typed by the caller on the link, echoed as it is typed; Backspace
// (BS or DEL) takes back a character, cursor keys are no characters.
std::optional<std::string> DoorHost::ReadLinkLine() {
  RemoteKeyDecoder keys;
  std::string text;
  int64_t last_key = clock_.MonotonicMs();
  for (;;) {
    if (EndSignalPending() || !line_->CarrierPresent()) return std::nullopt;
    std::string bytes;
    while (line_->ComDataWaiting()) bytes.push_back(static_cast<char>(line_->ComReadByte()));
    int64_t now = clock_.MonotonicMs();
    keys.Feed(bytes, now);
    keys.Tick(now);
    if (!bytes.empty()) last_key = now;
    if (now - last_key > kLogonIdleMs) return std::nullopt;
    while (keys.KeyWaiting()) {
      RemoteKey key = keys.ReadKey();
      if (key.Extended()) continue;
      if (key.ch == '\r') {
        line_->ComSendBytes("\r\n");
        return text;
      }
      if (key.ch == 0x08 || key.ch == 0x7F) {
        if (!text.empty()) {
          text.pop_back();
          line_->ComSendBytes("\b \b");
        }
      } else if (key.ch >= 0x20 && text.size() < 255) {
        text.push_back(static_cast<char>(key.ch));
        line_->ComSendBytes(std::string_view(&text.back(), 1));
      }
    }
    int fd = line_->PollFd();
    int settle = keys.MsUntilTimeout(clock_.MonotonicMs());
    vek::WaitForInput({fd}, settle >= 0 ? std::max(settle, 1) : 1000);
  }
}

void DoorHost::ClaimNode(StartupConsole& console) {
  std::string why;
  bool all_busy = false;
  node_lock_ = NodeLock::TakeLowestFree(kMaxLinkNodes, &why, &all_busy);
  if (node_lock_.Held()) {
    session.NodeNumber = static_cast<int16_t>(node_lock_.Node());
    // The seat directory was mended on the way (another user's set aside).
    if (!why.empty() && !IsTerminal(2)) WriteLocalLine("VEKOIL: " + why, 2);
    return;
  }
  if (all_busy) {
    StartupFailure(console, std::string(1, kMessageMark) + " All " +
                                std::to_string(kMaxLinkNodes) +
                                " nodes are in use. Please call again later.");
  }
  WriteLocalLine("VEKOIL: no node number of its own: " + why, 2);
}

Door& DoorHost::Attach() {
  // On the stdio link the caller holds standard input and output: the
  // sysop's screen and keys are not there.
  if (link_.kind != LinkKind::kStdio) {
    if (IsTerminal(0)) {
      raw_ = std::make_unique<RawModeGuard>(0, 1);
      keyboard_ = std::make_unique<TtyKeyboard>(0, clock_);
    }
    if (IsTerminal(1)) presenter_ = std::make_unique<TerminalPresenter>(screen_, 1);
  }

  // Every session offers the node's seat; a node whose number another
  // running door holds goes without one (the BBS's log is told).
  Seat::Options seat;
  seat.node = std::max<int>(session.NodeNumber, 1);
  seat.node_held = node_lock_.Held() && node_lock_.Node() == seat.node;
  seat.status = [this] { return SeatStatus(); };
  seat.refused_scan = scan::kAltD;
  seat.refused_notice = "No DOS shell from a seat: it would have no terminal.";
  seat.refused_label = "[ALT]+[D] Drop To DOS";
  seat.hint = "[CTRL]+[]] Detach";
  seat_ = std::make_unique<Seat>(clock_, seat);
  std::string why;
  if (seat_->Open(&why)) {
    seat_presenter_ = std::make_unique<TerminalPresenter>(screen_, *seat_);
    if (!why.empty() && !IsTerminal(2)) WriteLocalLine("VEKOIL: " + why, 2);  // a seat repaired
  } else {
    seat_.reset();
    if (!IsTerminal(2)) WriteLocalLine("VEKOIL: no sysop seat: " + why, 2);
  }
  if (seat_) sysop_keys_ = std::make_unique<SysopKeys>(keyboard_.get(), seat_.get());

  DoorDevices devices;
  devices.clock = &clock_;
  devices.screen = &screen_;
  devices.keyboard = sysop_keys_ ? sysop_keys_.get() : keyboard_.get();
  devices.line = line_;
  devices.send_buffer = DoorOutput::kSendBufferBytes;
  devices.present = [this] { PresentScreens(); };
  devices.keep_frame = [this](size_t pending) {
    if (!presenter_ && !seat_presenter_) return;
    std::optional<LineProgress> progress = line_->IsOpen() ? line_->Progress() : std::nullopt;
    if (!progress) return;
    caller_view_.Keep(Frame::Of(screen_), progress->written + pending);
  };
  devices.wait_for_input = [this](int ms) { WaitForInput(ms); };
  // Without a setting the door asks the caller's terminal for its set.
  if (link_.charset == CharacterSet::kUnknown) {
    devices.set_utf8 = [this](bool utf8) {
      utf8_->SetCharacterSet(utf8 ? CharacterSet::kUtf8 : CharacterSet::kCp437);
    };
  }
  door_ = std::make_unique<Door>(session, devices);
  controls_ = std::make_unique<SysopControls>(*door_, [] {
    SuspendForChild();
    RunShell();
    ResumeAfterChild();
  });

  screen_.SetAttr(0x07);
  screen_.SetWindow(1, ScreenBuffer::kRows);
  screen_.ClearWindow();
  screen_.SetWindow(1, 23);
  door_->Status().DrawStatusLine(true);
  return *door_;
}

// Waits for a key or a byte from the caller, at most `ms`; a lone ESC on the
// keyboard shortens the wait so it is settled in time.
void DoorHost::WaitForInput(int ms) {
  if (line_->IsOpen() && line_->ComDataWaiting()) return;
  std::vector<int> fds;
  if (keyboard_) {
    if (keyboard_->PollFd() >= 0) fds.push_back(keyboard_->PollFd());
    int settle = keyboard_->MsUntilTimeout();
    if (settle >= 0 && settle < ms) ms = settle;
  }
  if (seat_) {
    seat_->AddPollFds(fds);
    int due = seat_->MsUntilDue();
    if (due >= 0 && due < ms) ms = due;
  }
  if (line_->PollFd() >= 0) fds.push_back(line_->PollFd());
  // While the caller still reads what came before, the screens follow at
  // the frame pace.
  const bool behind = caller_view_.Behind();
  if (behind) ms = std::min(ms, kCatchUpMs);
  vek::WaitForInput(std::span<const int>(fds), ms);
  if (behind) PresentScreens();
}

void DoorHost::PresentScreens() {
  if (!presenter_ && !seat_presenter_) return;
  Frame frame = Frame::Of(screen_);
  // In chat the sysop sees the chat as it is typed, not as the caller reads it.
  std::optional<LineProgress> progress =
      line_->IsOpen() && !session.ChatActive ? line_->Progress() : std::nullopt;
  if (progress) frame = caller_view_.Show(frame, progress->written, progress->read, progress->read_at_least);
  if (presenter_) presenter_->Present(frame);
  if (seat_presenter_) seat_presenter_->Present(frame);
}

std::string DoorHost::SeatStatus() {
  std::string out = "node=" + std::to_string(std::max<int>(session.NodeNumber, 1)) + "\n";
  out += "caller=" + session.UserName + "\n";
  if (door_) {
    out += "time_on=" + std::to_string(door_->Status().MinutesOnline()) + "\n";
    out += "time_left=" + std::to_string(door_->Status().MinutesLeft()) + "\n";
  }
  out += "doing=" + std::string(session.ChatActive ? "chat" : session.Activity) + "\n";
  return out;
}

void DoorHost::ReportEarlyEnd() {
  if (!door_ || IsTerminal(2)) return;
  std::string why = session.EndReason;
  if (why.empty() && EndSignalPending()) why = "ended by signal " + std::to_string(PendingSignal());
  if (why.empty() && !line_->CarrierPresent()) why = "the caller hung up";
  if (why.empty()) why = "ended";
  WriteLocalLine("VEKOIL: node " + std::to_string(session.NodeNumber) + ", caller " +
                     session.UserName + ": " + why,
                 2);
}

void DoorHost::Finish() {
  if (door_) {
    try {
      door_->ExitHandler();
    } catch (const ProgramEnd&) {
    }
  }
  line_->ComClose();
  if (seat_) {
    seat_->Close("The session on node " + std::to_string(std::max<int>(session.NodeNumber, 1)) +
                 " has ended.");
  }
  raw_.reset();
  RestoreTerminal();
}

}  // namespace vek
