// The caller's serial line on a Linux terminal device: a real serial port
// with modem lines, or a pseudo-terminal. There is no receive interrupt, so
// every query first pulls whatever the device has received into the ring.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process/clock.h"
#include "platform/line/com_core.h"
#include "platform/line/devices.h"
#include "platform/line/fill_gauge.h"
#include "platform/line/send_pacer.h"

namespace vek {

// The device for port n: the environment variable VEKOIL_COM<n> when it is
// set and not empty, else /dev/ttyS<n-1>.
std::string ComDevicePath(int port);

// The termios control flags with the framing of a line-control byte applied
// (character size, parity, stop bits); other flags are kept.
tcflag_t CflagForLineControl(tcflag_t cflag, uint8_t line_control);

// The termios speed constant for a standard speed (see NearestStandardSpeed).
speed_t TermiosSpeed(int32_t standard_speed);

class TtySerialLine : public SerialLine {
 public:
  explicit TtySerialLine(Clock& clock = SystemClock());
  ~TtySerialLine() override;
  TtySerialLine(const TtySerialLine&) = delete;
  TtySerialLine& operator=(const TtySerialLine&) = delete;

  void ComOpen(int port) override;
  bool IsOpen() const override { return fd_ >= 0; }
  void ComSetParams(int32_t speed, int data_bits, int parity, int stop_bits) override;
  void ComSendByte(uint8_t byte) override;
  void ComSendBytes(std::string_view bytes) override;
  bool ComDataWaiting() override;
  uint8_t ComReadByte() override;
  bool CarrierPresent() override;
  void ComClose() override;
  int PollFd() const override { return fd_; }
  size_t PacedBytes() const override { return pacer_.PerFrame(); }
  // A serial port says what its driver still holds (TIOCOUTQ); a
  // pseudo-terminal standing in for one is gauged (FillGauge).
  std::optional<LineProgress> Progress() override;

  // Why the last ComOpen left the port closed ("device: reason", or a number outside 1-4),
  // or empty when it opened.
  const std::string& OpenError() const { return open_error_; }

 private:
  // Reads everything the device holds into the ring; notes a hang-up.
  void Pull();
  // Waits (at most one poll slice) for the device to become ready for
  // `events`, pulling received bytes on the way.
  void WaitFor(short events, int ms);
  // While the caller holds output with XOFF and the carrier stays, waits.
  void WaitWhileHeld();
  // Raises DTR again before sending, as every send does.
  void RaiseDtr();

  Clock& clock_;
  ComReceiver receiver_;
  int fd_ = -1;
  bool modem_lines_ = false;  // TIOCMGET works: carrier is the DCD line
  bool hung_up_ = false;      // the far end closed or the line hung up
  SendPacer pacer_;
  std::string open_error_;
  uint64_t written_ = 0;  // bytes the device took since it was opened
  size_t unsent_ = 0;     // of the send under way, not yet taken
  bool counts_queue_ = false;  // TIOCOUTQ tells what the driver holds
  std::optional<FillGauge> gauge_;
};

}  // namespace vek
