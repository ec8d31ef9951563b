/*
 * Pins two ways of reading the same address text. The lenient one picks out net and node and gives
 * 0 for a part it cannot read; the strict one yields a whole address or nothing, so zones and
 * points count when two addresses are compared.
 */
#include "transport/fido_address.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

TEST(FidoAddress, HeaderNetAndNodeAreReadLeniently) {
  struct Case {
    const char* text;
    uint16_t net, node;
  } cases[] = {
      {"1:234/5", 234, 5}, {"2:250/1.5", 250, 1}, {"1:100/2@fidonet", 100, 2},
      {"100/7", 100, 7},   {"1:100", 100, 0},     {"", 0, 0},
      {"1:x/y", 0, 0},
  };
  for (const Case& c : cases) {
    HeaderNetNode a = HeaderAddress(c.text);
    EXPECT_EQ(a.net, c.net) << c.text;
    EXPECT_EQ(a.node, c.node) << c.text;
  }
  EXPECT_TRUE(HasNetAndNode("1:234/5"));
  EXPECT_FALSE(HasNetAndNode("234/5"));
  // Both separators are present here, but the slash comes before the colon.
  EXPECT_FALSE(HasNetAndNode("1/2:3"));
}

TEST(FidoAddress, WholeAddressesCompareAsParsed) {
  EXPECT_EQ(ParseFidoAddress("2:250/1.5"), (FidoAddress{2, 250, 1, 5}));
  EXPECT_EQ(ParseFidoAddress(" 1:100/1 "), ParseFidoAddress("1:100/1.0"));
  EXPECT_EQ(ParseFidoAddress("1:100/01"), ParseFidoAddress("1:100/1"));
  EXPECT_NE(ParseFidoAddress("1:100/1"), ParseFidoAddress("1:100/1.1"));
  EXPECT_NE(ParseFidoAddress("1:100/1"), ParseFidoAddress("2:100/1"));
  // The lenient reading still gets something out of several of these, such as net 100 from
  // "1:100". In the last one the net 70000 does not fit in 16 bits.
  for (const char* bad : {"", "1:100", "100/1", "1:100/", "1:100/1.", "1:100/1x", "1:100/1 2",
                          "a:100/1", "1:100/1/2", "1:70000/1"})
    EXPECT_FALSE(ParseFidoAddress(bad)) << bad;
}

}  // namespace
}  // namespace vek
