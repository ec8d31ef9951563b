/*
 * Pins the 76-byte image of a player record by comparing the encoder's output with bytes laid out
 * by hand and decoding the same image back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "records/player_file.h"

namespace vek {
namespace {

TEST(PlayerRecordTest, EncodesTheFixtureBytesAndRoundTrips) {
  PlayerRecord record;
  record.FirstName = "BOB";
  record.LastName = "SMITH";
  record.LastPlayDate = "12/22/26";
  record.ExtraDaysLeft = 2;
  record.GamesLeft = 3;
  record.DaysPlayed = 4;
  record.GamesPlayed = 0x0102;
  record.TotalMoney = -2;
  record.DayFlags[0] = 1;
  record.DayFlags[30] = 1;

  std::vector<uint8_t> expected(76, 0);
  // Writes a length byte and then the text; the rest of the field keeps the zeros from the fill
  // above. SMITH puts 5 at offset 11 and its letters at 12 to 16, and 17 to 26 stay zero.
  auto put = [&expected](size_t at, std::string_view text) {
    expected[at] = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size(); ++i) expected[at + 1 + i] = static_cast<uint8_t>(text[i]);
  };
  put(0, "BOB");
  put(11, "SMITH");
  put(27, "12/22/26");
  expected[36] = 2;
  expected[37] = 3;
  expected[38] = 4;
  expected[39] = 0x02;
  expected[40] = 0x01;
  expected[41] = 0xFE;  // -2
  expected[42] = expected[43] = expected[44] = 0xFF;
  expected[45] = 1;
  expected[75] = 1;

  auto bytes = EncodePlayerRecord(record);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
  EXPECT_EQ(DecodePlayerRecord(bytes), record);
}

TEST(PlayerRecordTest, HeaderIsVersionAndZeros) {
  auto bytes = EncodePlayerRecord(PlayerHeaderRecord());
  std::vector<uint8_t> expected(76, 0);
  expected[0] = 3;
  expected[1] = '1';
  expected[2] = '.';
  expected[3] = '0';
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);
}

TEST(PlayerRecordTest, OverlongLengthByteIsReadAsTheCapacity) {
  std::vector<uint8_t> bytes(76, 'A');
  // The length byte claims 200 characters, but only the 10 that fit are taken, from bytes 1 to 10.
  bytes[0] = 200;
  EXPECT_EQ(DecodePlayerRecord(bytes).FirstName, std::string(10, 'A'));
}

}  // namespace
}  // namespace vek
