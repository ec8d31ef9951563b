#include "platform/line/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/process/signals.h"

namespace vek {
namespace {

// How long one wait blocks before the budget and the carrier are looked at
// again: about one timer tick.
constexpr int kPollSliceMs = 55;

std::string DeviceError(const std::string& path, int err) {
  return path + ": " + std::strerror(err);
}

// Applies the settings with CTS flow control on; a line that refuses it (one
// without modem lines) gets them without.
bool SetAttributes(int fd, termios t) {
  t.c_cflag |= CRTSCTS;
  if (tcsetattr(fd, TCSANOW, &t) == 0) return true;
  t.c_cflag &= ~CRTSCTS;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

std::string ComDevicePath(int port) {
  std::string name = "VEKOIL_COM" + std::to_string(port);
  const char* set = std::getenv(name.c_str());
  if (set != nullptr && *set != '\0') return set;
  return "/dev/ttyS" + std::to_string(port - 1);
}

tcflag_t CflagForLineControl(tcflag_t cflag, uint8_t line_control) {
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  cflag |= kSizes[line_control & 0x03];
  if (line_control & 0x04) cflag |= CSTOPB;
  if (line_control & 0x08) {
    cflag |= PARENB;
    if (!(line_control & 0x10)) cflag |= PARODD;  // 18h even, 08h odd
  }
  return cflag;
}

speed_t TermiosSpeed(int32_t standard_speed) {
  struct Entry {
    int32_t speed;
    speed_t constant;
  };
  static constexpr Entry kTable[] = {
      {300, B300},     {600, B600},       {1200, B1200},     {1800, B1800},   {2400, B2400},
      {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400}, {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800},
  };
  for (const Entry& e : kTable) {
    if (e.speed == standard_speed) return e.constant;
  }
  return B0;
}

TtySerialLine::TtySerialLine(Clock& clock) : clock_(clock), pacer_(clock) {}

TtySerialLine::~TtySerialLine() { ComClose(); }

void TtySerialLine::ComOpen(int port) {
  if (fd_ >= 0) return;
  open_error_.clear();
  if (port < 1 || port > 4) {
    open_error_ = "COM" + std::to_string(port) + " is no port of the door's (COM1 to COM4)";
    return;
  }
  std::string path = ComDevicePath(port);
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    open_error_ = DeviceError(path, errno);
    return;
  }
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    open_error_ = DeviceError(path, errno);
    close(fd);
    return;
  }
  // Raw 8-bit bytes; the carrier matters (no CLOCAL) and closing must not
  // hang up (no HUPCL), so the modem keeps the call for the BBS.
  cfmakeraw(&t);
  t.c_cflag |= CREAD;
  t.c_cflag &= ~(CLOCAL | HUPCL);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (!SetAttributes(fd, t)) {
    open_error_ = DeviceError(path, errno);
    close(fd);
    return;
  }
  int status = 0;
  modem_lines_ = ioctl(fd, TIOCMGET, &status) == 0;
  if (modem_lines_) {
    int raise = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &raise);
  }
  fd_ = fd;
  hung_up_ = false;
  receiver_.Reset();
  written_ = 0;
  unsent_ = 0;
  gauge_ = FillGauge::ForDescriptor(clock_, fd);
  int queued = 0;
  counts_queue_ = !gauge_ && ioctl(fd, TIOCOUTQ, &queued) == 0;
}

std::optional<LineProgress> TtySerialLine::Progress() {
  if (fd_ < 0) return std::nullopt;
  if (gauge_) return gauge_->Progress(unsent_);
  int queued = 0;
  if (!counts_queue_ || ioctl(fd_, TIOCOUTQ, &queued) != 0) return std::nullopt;
  const uint64_t held = std::min<uint64_t>(static_cast<uint64_t>(std::max(queued, 0)), written_);
  return LineProgress{written_ + unsent_, written_ - held, written_ - held};
}

void TtySerialLine::ComSetParams(int32_t speed, int data_bits, int parity, int stop_bits) {
  if (fd_ < 0) return;
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return;
  if (speed > 0) {
    speed_t s = TermiosSpeed(NearestStandardSpeed(speed));
    if (s != B0) {  // B0 would hang the line up
      cfsetispeed(&t, s);
      cfsetospeed(&t, s);
    }
  }
  if (auto lcr = LineControlByte(data_bits, parity, stop_bits)) {
    t.c_cflag = CflagForLineControl(t.c_cflag, *lcr);
  }
  SetAttributes(fd_, t);
}

void TtySerialLine::Pull() {
  if (fd_ < 0 || hung_up_) return;
  auto read_some = [this](char* buf, size_t size) { return read(fd_, buf, size); };
  auto got = [this](std::string_view bytes) { receiver_.Push(bytes); };
  // The end of file or EIO: the far end is gone.
  if (!PullReceived(read_some, got, ComReceiver::kSize)) hung_up_ = true;
}

void TtySerialLine::WaitFor(short events, int ms) {
  pollfd p{fd_, static_cast<short>(events | POLLIN), 0};
  if (poll(&p, 1, ms) <= 0) return;
  if (p.revents & POLLIN) Pull();
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    Pull();  // what arrived before the hang-up still counts
    hung_up_ = true;
  }
}

// A hang-up or terminate signal ends the hold: the door is ending, and a
// caller who held output and went silent must not keep it from its end.
void TtySerialLine::WaitWhileHeld() {
  while (receiver_.XoffHeld() && CarrierPresent() && !EndSignalPending() && !SendsAbandoned()) {
    WaitFor(POLLIN, kPollSliceMs);
  }
}

void TtySerialLine::RaiseDtr() {
  if (!modem_lines_) return;
  int dtr = TIOCM_DTR;
  ioctl(fd_, TIOCMBIS, &dtr);
}

void TtySerialLine::ComSendByte(uint8_t byte) {
  char c = static_cast<char>(byte);
  ComSendBytes(std::string_view(&c, 1));
}

void TtySerialLine::ComSendBytes(std::string_view bytes) {
  if (fd_ < 0) return;
  RaiseDtr();
  auto attempt = [this](std::string_view rest) -> SendTry {
    for (;;) {
      Pull();
      WaitWhileHeld();
      if (hung_up_) return {0, true};  // nobody to send to
      ssize_t n = write(fd_, rest.data(), rest.size());
      if (n > 0) {
        written_ += static_cast<size_t>(n);
        unsent_ -= std::min(unsent_, static_cast<size_t>(n));
        if (gauge_) gauge_->Took(static_cast<size_t>(n));
        NoteTook(clock_.MonotonicMs());
        return {static_cast<size_t>(n), false};
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        if (errno == EIO) hung_up_ = true;
        return {0, true};
      }
      if (gauge_ && n < 0) gauge_->Full();
      // The line holds the bytes back (CTS low or its buffer full); with
      // the carrier gone nobody will take them.
      if (!CarrierPresent() || SendsAbandoned()) return {0, true};
      return {};
    }
  };
  auto wait = [this] {
    WaitFor(POLLOUT, kPollSliceMs);
    SendWaited();
  };
  auto hold = [this](int ms) {
    WaitFor(0, ms);
    SendWaited();
  };
  const size_t outer_unsent = unsent_;
  unsent_ = bytes.size();
  SendUnderBudget(bytes, clock_, attempt, wait, &pacer_, hold);
  unsent_ = outer_unsent;
}

bool TtySerialLine::ComDataWaiting() {
  Pull();
  return receiver_.DataWaiting();
}

uint8_t TtySerialLine::ComReadByte() {
  Pull();
  return receiver_.ReadByte();
}

bool TtySerialLine::CarrierPresent() {
  if (fd_ < 0) return false;
  Pull();
  if (hung_up_) return false;
  if (!modem_lines_) return true;  // a pseudo-terminal: present until the far end hangs up
  int status = 0;
  if (ioctl(fd_, TIOCMGET, &status) != 0) return false;
  return (status & TIOCM_CD) != 0;
}

void TtySerialLine::ComClose() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    t.c_cflag &= ~HUPCL;  // closing must leave DTR raised
    tcsetattr(fd, TCSANOW, &t);
  }
  int rts = TIOCM_RTS;
  ioctl(fd, TIOCMBIC, &rts);  // fails on lines without modem lines; nothing to lower there
  close(fd);
}

}  // namespace vek
