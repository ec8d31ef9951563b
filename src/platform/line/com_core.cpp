/*
 * Holds the serial port's rules apart from any descriptor: the receive ring, the UART values and
 * the loops that send and receive. Both loops reach the line only through the callables they are
 * given, and time comes from the Clock passed in.
 */
#include "platform/line/com_core.h"

#include <cerrno>
#include <cstdlib>

#include "platform/process/signals.h"

namespace vek {

void ComReceiver::Push(uint8_t byte) {
  if (byte == kXoff) {
    xoff_ = true;
    return;
  }
  if (byte == kXon) {
    xoff_ = false;
    return;
  }
  // Done before the test for a full ring, so even a dropped byte releases the hold.
  xoff_ = false;
  // One slot always stays empty, so equal indexes can only mean an empty ring.
  uint16_t next = static_cast<uint16_t>((head_ + 1) % kSize);
  if (next == tail_) return;  // full: the new byte is lost, the unread ones stay
  buffer_[head_] = byte;
  head_ = next;
}

uint8_t ComReceiver::ReadByte() {
  // FFh may also be a received byte; DataWaiting tells the two apart.
  if (head_ == tail_) return 0xFF;
  uint8_t b = buffer_[tail_];
  tail_ = static_cast<uint16_t>((tail_ + 1) % kSize);
  return b;
}

void ComReceiver::Reset() {
  head_ = 0;
  tail_ = 0;
  xoff_ = false;
}

uint16_t ComDivisor(int32_t speed) {
  if (speed <= 0) return 0;
  if (speed > 115200) return 1;
  return static_cast<uint16_t>(115200 / speed);
}

std::optional<uint8_t> LineControlByte(int data_bits, int parity, int stop_bits) {
  if (data_bits < 5 || data_bits > 8) return std::nullopt;
  if (parity < 0 || parity > 2) return std::nullopt;
  if (stop_bits != 1 && stop_bits != 2) return std::nullopt;
  // The parts occupy separate bits, so adding them works as OR: 7 data bits, even parity and 1
  // stop bit give 02h + 18h = 1Ah.
  int lcr = data_bits - 5;
  if (stop_bits == 2) lcr += 0x04;
  if (parity == 1) lcr += 0x18;
  if (parity == 2) lcr += 0x08;
  return static_cast<uint8_t>(lcr);
}

int32_t NearestStandardSpeed(int32_t speed) {
  // Must stay in ascending order for ties to go up: 900 is 300 away from both 600 and 1200, and
  // the later entry wins.
  static constexpr int32_t kSpeeds[] = {300,   600,   1200,  1800,   2400,   4800,  9600,
                                        19200, 38400, 57600, 115200, 230400, 460800};
  if (speed <= 0) return 0;
  int32_t best = kSpeeds[0];
  for (int32_t s : kSpeeds) {
    if (std::abs(s - speed) <= std::abs(best - speed)) best = s;  // ties go up
  }
  return best;
}

void SendUnderBudget(std::string_view bytes, Clock& clock,
                     const std::function<SendTry(std::string_view)>& attempt,
                     const std::function<void()>& wait, SendPacer* pacer,
                     const std::function<void(int)>& hold) {
  uint32_t spent = 0;
  while (!bytes.empty()) {
    size_t allowed = pacer != nullptr && !EndSignalPending() ? pacer->Allowance() : bytes.size();
    if (allowed == 0) {
      // Time held here is not charged to the budget. A caller passing a pacer must pass `hold`
      // too, as calling an empty std::function throws.
      hold(pacer->MsToNextFrame());
      continue;
    }
    SendTry step = attempt(bytes.substr(0, allowed));
    if (step.gone) return;
    if (step.taken > 0) {
      if (pacer != nullptr) pacer->Took(step.taken);
      bytes.remove_prefix(step.taken);
      // Any progress restores the full budget, so a slow line that keeps taking bytes is never cut
      // off.
      spent = 0;
      continue;
    }
    if (pacer != nullptr) pacer->Refused();
    // What the line never took is dropped.
    if (spent >= kSendBudgetTicks || EndSignalPending()) return;
    uint32_t before = clock.BiosTicks();
    wait();
    // Charges the ticks that passed, not the number of waits, so an early return costs less.
    spent += clock.BiosTicks() - before;
  }
}

bool PullReceived(const std::function<ssize_t(char*, size_t)>& read,
                  const std::function<void(std::string_view)>& got, int limit) {
  char buf[256];
  for (int taken = 0; taken < limit;) {
    ssize_t n = read(buf, sizeof buf);
    if (n > 0) {
      got(std::string_view(buf, static_cast<size_t>(n)));
      taken += static_cast<int>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return true;
    } else {
      // Reached at end of file as well; errno is consulted only for negative results, as a read of
      // 0 does not set it.
      return false;
    }
  }
  // The limit is used up but the far end is still there; the rest waits for the next call.
  return true;
}

}  // namespace vek
