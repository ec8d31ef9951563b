// The parts of the serial port that are plain rules: the receive ring with
// its XON/XOFF handling, the UART divisor and line-control byte, and the
// choice of a standard line speed. No descriptors here; the tty adapter feeds
// bytes in and reads them out.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/process/clock.h"
#include "platform/line/send_pacer.h"

namespace vek {

inline constexpr uint8_t kXon = 0x11;
inline constexpr uint8_t kXoff = 0x13;

// The 1024-byte receive ring as the receive interrupt fills it. XOFF sets the
// hold flag and XON clears it, neither is stored; any other byte clears the
// hold and is stored. With 1023 bytes unread the ring is full and further
// bytes are dropped (they still release a hold: the caller did send them).
class ComReceiver {
 public:
  static constexpr int kSize = 1024;

  // One received byte, as the interrupt handler takes it from the UART.
  void Push(uint8_t byte);
  void Push(std::string_view bytes) {
    for (unsigned char b : bytes) Push(b);
  }

  bool DataWaiting() const { return head_ != tail_; }
  // The byte at the tail, which then advances; FFh when the ring is empty.
  uint8_t ReadByte();
  int Unread() const { return (head_ - tail_ + kSize) % kSize; }
  // The caller has sent XOFF and not yet released it.
  bool XoffHeld() const { return xoff_; }
  // Empty ring, no hold: the state the port opens with.
  void Reset();

 private:
  std::array<uint8_t, kSize> buffer_{};
  uint16_t head_ = 0;  // next position written
  uint16_t tail_ = 0;  // next position read
  bool xoff_ = false;
};

// The UART divisor latch value for a speed: 115200 div speed (2400 gives 48,
// 300 gives 384). 0 for a speed of 0 or less, which leaves the speed alone;
// speeds above 115200 give 1, the fastest the UART runs.
uint16_t ComDivisor(int32_t speed);

// The line-control byte for a framing: (data bits - 5), plus 04h for 2 stop
// bits, plus 18h for even (parity 1) or 08h for odd (parity 2) parity; 8N1 is
// 03h. Nothing for data bits outside 5-8, parity outside 0-2 or stop bits
// other than 1 and 2.
std::optional<uint8_t> LineControlByte(int data_bits, int parity, int stop_bits);

// The standard line speed nearest to the one asked for (a tie goes to the
// faster one); 0 for a speed of 0 or less.
int32_t NearestStandardSpeed(int32_t speed);

// Ticks a byte may wait for the line before it is dropped (about two minutes).
inline constexpr uint32_t kSendBudgetTicks = 2160;

// What one try to hand bytes to a line did: how many it took, and whether
// the line is gone (then nothing more is tried).
struct SendTry {
  size_t taken = 0;
  bool gone = false;
};

// Hands the bytes to a line as far as it takes them. `attempt` offers the
// rest and reports what the line took; while it takes nothing, `wait` blocks
// about a tick, and the ticks waited since the line last took a byte count
// against kSendBudgetTicks: once it is spent, the rest is dropped. Once a
// hang-up or terminate signal has arrived the door is ending, and a line
// that takes nothing is not waited for: the rest is dropped at once.
// With a `pacer`, the line is offered no more than the pacer allows, and
// `hold` waits the given milliseconds (for the next frame's share) while
// it allows nothing; a door that is ending is not paced.
void SendUnderBudget(std::string_view bytes, Clock& clock,
                     const std::function<SendTry(std::string_view)>& attempt,
                     const std::function<void()>& wait, SendPacer* pacer = nullptr,
                     const std::function<void(int)>& hold = {});

// Takes in what a line has received, in pieces, at most `limit` bytes (so a
// flood cannot keep the door there). `read` is one read(2)-like call: bytes
// read, 0 at the end, -1 with errno (EINTR tries again, EAGAIN means nothing
// more for now). `got` takes each piece. False once the far end is gone
// (the end, or any other error such as EIO).
bool PullReceived(const std::function<ssize_t(char*, size_t)>& read,
                  const std::function<void(std::string_view)>& got, int limit);

}  // namespace vek
