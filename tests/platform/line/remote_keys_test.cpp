#include "platform/line/remote_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vek {
namespace {

// Keys as text: a character as itself, an extended key as <scan in hex>.
std::string Keys(RemoteKeyDecoder& d) {
  std::string out;
  while (d.KeyWaiting()) {
    RemoteKey k = d.ReadKey();
    if (k.Extended()) {
      char buf[8];
      snprintf(buf, sizeof buf, "<%02X>", k.scan);
      out += buf;
    } else {
      out.push_back(static_cast<char>(k.ch));
    }
  }
  return out;
}

// Every spelling of a key through this decoder and the keyboard's: escape_keys_test.cpp.

TEST(RemoteKeyDecoder, LoneEscSettlesAfterTheDelay) {
  RemoteKeyDecoder d;
  d.Feed("\x1b", 1000);
  EXPECT_EQ(d.MsUntilTimeout(1000), RemoteKeyDecoder::kDefaultEscTimeoutMs);
  d.Tick(1100);
  EXPECT_FALSE(d.KeyWaiting());
  EXPECT_EQ(d.MsUntilTimeout(1100), 50);
  d.Tick(1150);
  EXPECT_EQ(Keys(d), "\x1b");
  EXPECT_EQ(d.MsUntilTimeout(1150), -1);

  // ESC [ typed slowly is the two keys; what is left of a sequence comes as its bytes.
  d.Feed("\x1b[", 2000);
  d.Tick(2200);
  EXPECT_EQ(Keys(d), "\x1b[");
  d.Feed("\x1b[", 3000);
  d.Feed("A", 3300);  // too late: a key of its own
  EXPECT_EQ(Keys(d), "\x1b[A");
}

}  // namespace
}  // namespace vek
