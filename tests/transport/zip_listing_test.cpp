/*
 * Builds zip directories byte by byte and checks that names and stated sizes are read back, and
 * that an archive over the limits is refused with a reason. No packed data stands behind the
 * stated sizes, so an archive claiming 11 MB takes only a few hundred bytes.
 */
#include "transport/zip_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vek {
namespace {

// Writes the low byte first, as zip stores numbers: 0x02014b50 at width 4 becomes 50 4B 01 02. The
// width must not exceed 4, since a shift by 32 is undefined for this type.
void Put(std::vector<uint8_t>& out, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A zip's central directory and end record for entries (name, stated size),
// preceded by `lead` bytes of file data and followed by a comment.
std::vector<uint8_t> Archive(const std::vector<std::pair<std::string, uint32_t>>& entries,
                             size_t lead = 10, const std::string& comment = "") {
  std::vector<uint8_t> out(lead, 0xAA);
  const uint32_t offset = static_cast<uint32_t>(out.size());
  for (const auto& [name, size] : entries) {
    Put(out, 0x02014b50, 4);
    // The 4 signature bytes and these 20 put the stated size at byte 24 of the record, where the
    // format has it.
    out.insert(out.end(), 20, 0);  // versions, flags, method, times, CRC, packed size
    Put(out, size, 4);
    Put(out, static_cast<uint32_t>(name.size()), 2);
    out.insert(out.end(), 16, 0);  // extra, comment, disk, attributes, local offset
    out.insert(out.end(), name.begin(), name.end());
  }
  // Measured before the end record is added, which must not count towards the directory's size.
  const uint32_t directory = static_cast<uint32_t>(out.size()) - offset;
  Put(out, 0x06054b50, 4);
  out.insert(out.end(), 4, 0);
  // The count goes in twice: entries on this disk, then entries in all.
  Put(out, static_cast<uint32_t>(entries.size()), 2);
  Put(out, static_cast<uint32_t>(entries.size()), 2);
  Put(out, directory, 4);
  Put(out, offset, 4);
  Put(out, static_cast<uint32_t>(comment.size()), 2);
  out.insert(out.end(), comment.begin(), comment.end());
  return out;
}

TEST(ZipListing, NamesAndStatedSizesFromTheCentralDirectory) {
  auto entries = ListZip(Archive({{"OIL-2.DAT", 569}, {"VOIBBS.DAT", 4989}}, 10, "a comment"));
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "OIL-2.DAT");
  EXPECT_EQ((*entries)[1].size, 4989u);
  EXPECT_FALSE(ListZip(std::vector<uint8_t>(100, 0)));
  // The directory starts at byte 10, after the lead bytes, so the cut takes eight bytes out of its
  // first record while the end record keeps the old size and offset.
  std::vector<uint8_t> cut = Archive({{"OIL-2.DAT", 569}});
  cut.erase(cut.begin() + 12, cut.begin() + 20);  // the directory no longer where it is said to be
  EXPECT_FALSE(ListZip(cut));
}

TEST(ZipListing, Bounds) {
  // Each list breaks one limit only: 65 entries of 1 byte are too many but small, and 11 entries
  // of exactly 1 MB are each allowed but add up to 11534336 bytes.
  std::vector<std::pair<std::string, uint32_t>> many(65, {"F", 1});
  std::vector<std::pair<std::string, uint32_t>> eleven(11, {"M", 1024 * 1024});
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"a league's archive", Archive({{"OIL-2.DAT", 569}}), ""},
      {"an entry of exactly 1 MB", Archive({{"A", 1024 * 1024}}), ""},
      {"65 entries", Archive(many), "it holds more than 64 entries"},
      {"an entry over 1 MB", Archive({{"BIG", 1024 * 1024 + 1}}),
       "its entry BIG is larger than 1048576 bytes"},
      {"a ZIP64 size", Archive({{"Z", 0xFFFFFFFF}}), "its entry Z is larger than 1048576 bytes"},
      {"11 MB in all", Archive(eleven), "it holds more than 10485760 bytes in all"},
      {"no archive", std::vector<uint8_t>(30, 1), "it cannot be read as an archive"},
      {"a name with a control character", Archive({{"A\x01", 2 * 1024 * 1024}}),
       "its entry A? is larger than 1048576 bytes"},
  };
  for (const Case& c : cases) EXPECT_EQ(ArchiveOutOfBounds(c.bytes), c.why) << c.label;
}

}  // namespace
}  // namespace vek
