// The two input ends of a door session as the door sees them: the sysop's
// keyboard and the caller's serial line. Real ones live in keyboard.h and
// serial_line.h; tests use scripted ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace vek {

// The local keyboard in PC terms: an ordinary key is its character; an
// extended key is 0 followed by its scan code (two reads).
class LocalKeyboard {
 public:
  virtual ~LocalKeyboard() = default;
  virtual bool KeyWaiting() = 0;
  // Next byte of the key queue; only called when KeyWaiting() is true.
  virtual uint8_t ReadKey() = 0;
  // Descriptor to wait on for keys, or -1.
  virtual int PollFd() const { return -1; }
};

// How far the caller has come in what the line was given: bytes handed to
// the line (those of a send still under way among them), of them the bytes
// the caller has read as far as the line can tell, and the bytes the caller
// has read for certain (the estimate may later fall back as far as that).
struct LineProgress {
  uint64_t written = 0;
  uint64_t read = 0;
  uint64_t read_at_least = 0;
};

// A PC serial port driven the way the door drives its UART.
class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // Opens port 1-4; does nothing when already open or the number is outside 1-4.
  virtual void ComOpen(int port) = 0;
  virtual bool IsOpen() const = 0;
  // Speed 0 leaves the speed; parity 0 none, 1 even, 2 odd.
  virtual void ComSetParams(int32_t speed, int data_bits, int parity, int stop_bits) = 0;
  // Sends one byte under CTS and XON/XOFF flow control with the 2160-tick budget.
  virtual void ComSendByte(uint8_t byte) = 0;
  // Sends a run of bytes; the budget applies to what the line has not taken.
  virtual void ComSendBytes(std::string_view bytes) {
    for (unsigned char b : bytes) ComSendByte(b);
  }
  virtual bool ComDataWaiting() = 0;
  // The byte at the tail of the receive ring; FFh when it is empty.
  virtual uint8_t ComReadByte() = 0;
  virtual bool CarrierPresent() = 0;
  // Releases the port, leaving DTR raised and RTS lowered.
  virtual void ComClose() = 0;
  // Descriptor to wait on for received bytes, or -1.
  virtual int PollFd() const { return -1; }
  // Called each time a send waits (about a tick) for the line to take
  // bytes, so the sysop's screen stays live while a slow caller reads.
  virtual void SetSendWaitHook(std::function<void()> hook) { send_wait_ = std::move(hook); }
  // While the line paces sends (it has shown itself slow), the bytes it
  // takes in a frame time; 0 while it takes what it can.
  virtual size_t PacedBytes() const { return 0; }
  // With `on`, a send the line does not take at once is not waited for: the
  // rest of it is dropped (the sysop's key ends the waiting send, or the
  // door is ending); off again, sends wait as before.
  virtual void AbandonSends(bool on) { abandoned_ = on; }
  // When the line last took bytes (monotonic milliseconds); -1 before it
  // took any.
  virtual int64_t LastTookMs() const { return last_took_ms_; }
  // Where the line holds bytes its caller has not read and can tell how
  // many: how far the caller has come. Empty where what the line took is
  // as good as read.
  virtual std::optional<LineProgress> Progress() { return std::nullopt; }

 protected:
  void SendWaited() {
    if (send_wait_) send_wait_();
  }
  bool SendsAbandoned() const { return abandoned_; }
  void NoteTook(int64_t now_ms) { last_took_ms_ = now_ms; }

 private:
  std::function<void()> send_wait_;
  bool abandoned_ = false;
  int64_t last_took_ms_ = -1;
};

}  // namespace vek
