// The caller's line on descriptors the door was handed instead of a serial
// port: its standard input and output (a pseudo-terminal, a pipe pair or a
// socket, as a BBS or a TCP bridge starts native doors), or a connected
// socket inherited from the BBS. There are no modem lines: the carrier is
// present until the far end goes (a read finding the end or EIO, a write
// failing with EPIPE, EIO or a reset). With telnet on, the protocol is
// handled on the line (see telnet_filter.h), so the door sees only keys;
// either way every form of Enter reaches the door as one CR (enter_keys.h).
#pragma once

#include <memory>
#include <string>

#include "platform/process/clock.h"
#include "platform/line/com_core.h"
#include "platform/line/devices.h"
#include "platform/line/enter_keys.h"
#include "platform/line/fill_gauge.h"
#include "platform/line/send_pacer.h"
#include "platform/line/telnet_filter.h"
#include "platform/screen/tty.h"

namespace vek {

// Whether `fd` is an open descriptor of a connected stream socket; when it
// is not, `why` says what it is instead.
bool IsConnectedStreamSocket(int fd, std::string* why = nullptr);

class StreamLine : public SerialLine {
 public:
  struct Options {
    bool telnet = false;     // the connection speaks telnet
    bool negotiate = false;  // with telnet: ask for character mode at the start
  };

  StreamLine(int in_fd, int out_fd, Options options, Clock& clock = SystemClock());
  ~StreamLine() override;
  StreamLine(const StreamLine&) = delete;
  StreamLine& operator=(const StreamLine&) = delete;

  // Takes the descriptors (the port number means nothing here): raw mode
  // when the input is a terminal, the telnet opening when asked for.
  void ComOpen(int port) override;
  bool IsOpen() const override { return open_; }
  // There is no line speed or framing to set.
  void ComSetParams(int32_t, int, int, int) override {}
  void ComSendByte(uint8_t byte) override;
  void ComSendBytes(std::string_view bytes) override;
  bool ComDataWaiting() override;
  uint8_t ComReadByte() override;
  bool CarrierPresent() override;
  // Gives the terminal its mode back; the descriptors stay open for the BBS.
  void ComClose() override;
  int PollFd() const override { return open_ && !hung_up_ ? in_fd_ : -1; }
  size_t PacedBytes() const override { return pacer_.PerFrame(); }
  // On a pseudo-terminal: what its buffer holds, by a FillGauge.
  std::optional<LineProgress> Progress() override;

 private:
  void Pull();
  void Received(std::string_view bytes);
  // Sends the telnet answers the reads have owed.
  void SendOwed();
  // Writes bytes as they are (telnet escaping already done).
  void SendRaw(std::string_view bytes);
  void WaitFor(int fd, short events, int ms);

  int in_fd_;
  int out_fd_;
  Options options_;
  Clock& clock_;
  bool in_socket_ = false;
  bool out_socket_ = false;
  bool open_ = false;
  bool hung_up_ = false;
  bool sending_ = false;
  // A terminal's output opened once more, non-blocking, so a write takes
  // what the terminal has room for and never waits in the kernel; -1 when
  // the output is not a terminal or could not be opened so.
  int out_nonblocking_ = -1;
  int saved_send_buffer_ = 0;   // an AF_UNIX socket's SO_SNDBUF before the door's, given back
  SendPacer pacer_;
  // A TCP socket's send queue is kept to what the caller takes in about a
  // second (out_tcp_); other sockets get a small send buffer instead.
  bool out_tcp_ = false;
  bool queue_full_ = false;
  // On a pseudo-terminal: its buffer's fill, and the bytes of the send under
  // way that it has not taken yet.
  std::optional<FillGauge> gauge_;
  size_t unsent_ = 0;  // the last write waited for the queue, not the buffer
  QueueLimit queue_limit_;
  std::string owed_;  // telnet answers not sent yet
  ComReceiver receiver_;
  TelnetFilter telnet_;
  EnterKeys enter_;  // without telnet: the line ends as one Enter each
  std::unique_ptr<RawModeGuard> raw_;
};

}  // namespace vek
