/*
 * Checks the receive ring of the serial line and the arithmetic that sets up its port. The ring
 * tests push bytes into a ComReceiver and read them back, watching the XOFF hold on the way; the
 * rest are tables of inputs and expected values for pure functions.
 */
#include "platform/line/com_core.h"

#include <gtest/gtest.h>

#include <string>

namespace vek {
namespace {

// The loop has to ask DataWaiting, since the FFh that ReadByte gives on an empty ring can also be
// a received byte.
std::string Drain(ComReceiver& r) {
  std::string out;
  while (r.DataWaiting()) out += static_cast<char>(r.ReadByte());
  return out;
}

TEST(ComReceiver, XonAndXoffSetTheHoldAndAreNeverStored) {
  ComReceiver r;
  EXPECT_EQ(r.ReadByte(), 0xFF);  // empty
  r.Push("a\x13");
  EXPECT_TRUE(r.XoffHeld());
  r.Push("\x11");
  EXPECT_FALSE(r.XoffHeld());
  r.Push("\x13\x13");
  EXPECT_TRUE(r.XoffHeld());
  r.Push("b");  // any other byte releases the hold and is kept
  EXPECT_FALSE(r.XoffHeld());
  EXPECT_EQ(Drain(r), "ab");
  EXPECT_EQ(r.ReadByte(), 0xFF);
}

TEST(ComReceiver, FullRingKeepsTheUnreadBytesAndDropsNewOnes) {
  ComReceiver r;
  std::string sent;
  for (int i = 0; i < 1100; ++i) sent += static_cast<char>('A' + i % 26);
  r.Push(sent);
  // The ring holds at most 1023 unread bytes, so the last 77 of the 1100 are dropped.
  EXPECT_EQ(r.Unread(), 1023);
  r.Push("\x13");  // flow control still works when full
  EXPECT_TRUE(r.XoffHeld());
  r.Push("!");  // dropped, but it was received: the hold ends
  EXPECT_FALSE(r.XoffHeld());
  EXPECT_EQ(r.ReadByte(), 'A');
  r.Push("#");  // one place free again
  EXPECT_EQ(r.Unread(), 1023);
  EXPECT_EQ(Drain(r), sent.substr(1, 1022) + "#");
}

TEST(ComReceiver, WrapsAroundTheEndOfTheRing) {
  ComReceiver r;
  std::string all;
  for (int round = 0; round < 5; ++round) {  // 5 x 700 bytes pass index 1023 several times
    std::string chunk(700, static_cast<char>('0' + round));
    // Draining each round keeps the ring from filling: a second 700 bytes on top of the first
    // would lose 377.
    r.Push(chunk);
    all += Drain(r);
  }
  EXPECT_EQ(all.size(), 3500u);
  EXPECT_EQ(all.substr(2100, 700), std::string(700, '3'));
}

TEST(ComCore, DivisorIs115200DivSpeed) {
  struct Case {
    int32_t speed;
    uint16_t divisor;
  };
  // 115200 / 2400 is 48. For 230400 the whole-number quotient would be 0, yet the divisor stays at
  // 1; only a speed of zero or below gives 0.
  for (Case c : {Case{2400, 48}, Case{19200, 6}, Case{38400, 3}, Case{300, 384}, Case{14400, 8},
                 Case{115200, 1}, Case{230400, 1}, Case{0, 0}, Case{-9600, 0}}) {
    EXPECT_EQ(ComDivisor(c.speed), c.divisor) << c.speed;
  }
}

TEST(ComCore, LineControlByteFromFraming) {
  struct Case {
    int data, parity, stop;
    std::optional<uint8_t> lcr;
  };
  // Data bits less 5 fill the low two bits, a second stop bit adds 04h, parity 1 adds 18h and
  // parity 2 adds 08h. So 6/1/2 is 01h + 18h + 04h = 1Dh. A value out of range gives no byte at
  // all.
  const Case cases[] = {
      {8, 0, 1, 0x03}, {7, 1, 1, 0x1A}, {8, 2, 2, 0x0F}, {5, 0, 1, 0x00}, {6, 1, 2, 0x1D},
      {4, 0, 1, std::nullopt}, {9, 0, 1, std::nullopt}, {8, 3, 1, std::nullopt},
      {8, -1, 1, std::nullopt}, {8, 0, 0, std::nullopt}, {8, 0, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineControlByte(c.data, c.parity, c.stop), c.lcr)
        << c.data << "/" << c.parity << "/" << c.stop;
  }
}

TEST(ComCore, NearestStandardSpeed) {
  struct Case {
    int32_t asked, got;
  };
  // 14400 is as far from 9600 as from 19200 and goes up. Speeds past the top come down to 460800,
  // and zero or less gives 0.
  for (Case c : {Case{2400, 2400}, Case{115200, 115200}, Case{14400, 19200}, Case{28800, 38400},
                 Case{31250, 38400}, Case{7200, 9600}, Case{110, 300}, Case{1000000, 460800},
                 Case{0, 0}, Case{-1, 0}}) {
    EXPECT_EQ(NearestStandardSpeed(c.asked), c.got) << c.asked;
  }
}

}  // namespace
}  // namespace vek
