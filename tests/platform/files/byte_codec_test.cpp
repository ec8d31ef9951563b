#include "platform/files/byte_codec.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ByteCodec, WritesLittleEndianIntegersAndZeroPaddedStrings) {
  Bytes out;
  ByteWriter w(out);
  w.U8(0xAB);
  w.I16(-2);
  w.I32(0x12345678);
  w.I32(-1);
  w.Str("ABCDEF", 4);  // cut to the capacity
  w.Str("Z", 3);
  w.Str("", 0);
  EXPECT_EQ(out, (Bytes{0xAB, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF,
                        4, 'A', 'B', 'C', 'D', 1, 'Z', 0, 0, 0}));
  EXPECT_EQ(w.Size(), out.size());
}

TEST(ByteCodec, ReadsWhatTheWriterWrote) {
  Bytes bytes;
  ByteWriter w(bytes);
  w.U8(200);
  w.I16(-32768);
  w.I32(INT32_MIN);
  w.Str("hello", 10);
  ByteReader r(bytes);
  EXPECT_EQ(r.U8(), 200);
  EXPECT_EQ(r.I16(), -32768);
  EXPECT_EQ(r.I32(), INT32_MIN);
  EXPECT_EQ(r.Str(10), "hello");
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteCodec, ReaderIgnoresBytesAfterTheTextAndClampsABadLength) {
  const Bytes bytes{2, 'H', 'I', 'x', 'y', 9, 'A', 'B', 'C', 7};
  ByteReader r(bytes);
  EXPECT_EQ(r.Str(4), "HI");   // 'x' 'y' after the text do not count
  EXPECT_EQ(r.Str(3), "ABC");  // length 9 in a field of 3
  EXPECT_EQ(r.Offset(), 9u);
  EXPECT_EQ(r.U8(), 7);
  EXPECT_TRUE(r.Ok());
}

TEST(ByteCodec, ReadingPastTheEndGivesZerosAndClearsOk) {
  const Bytes bytes{1, 2, 3};
  ByteReader r(bytes);
  EXPECT_EQ(r.I16(), 0x0201);
  EXPECT_EQ(r.I32(), 0);  // only one byte left: nothing is consumed
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.U8(), 0);   // stays failed
  EXPECT_EQ(r.Str(0), "");
}

}  // namespace
}  // namespace vek
