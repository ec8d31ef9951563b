/*
 * Checks that a file name gives a BBS number only from 1 to 32767 without leading zeros or extra
 * text, and that a number finds its bound address.
 */
#include "voibbs/host_intake.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

TEST(HostIntake, DailyFileNamesAndBindings) {
  EXPECT_EQ(DailyFileNumber("OIL-2.DAT"), 2);
  EXPECT_EQ(DailyFileNumber("oil-12.dat"), 12);
  EXPECT_EQ(DailyFileNumber("OIL-32767.DAT"), 32767);
  for (const char* name : {"OIL-0.DAT", "OIL-02.DAT", "OIL--1.DAT", "OIL-32768.DAT", "OIL-.DAT",
                           "OIL-2.DAT.BAK", "VOIBBS.DAT", "OIL-2X.DAT"})
    EXPECT_FALSE(DailyFileNumber(name)) << name;

  // Blanks, a tab and both line ends are accepted; 1 must not match 12.
  const char* sources = "2 1:100/2\r\n  3\t1:100/3  \r\njunk\n12 1:100/12\n";
  EXPECT_EQ(BoundAddress(sources, 2), "1:100/2");
  EXPECT_EQ(BoundAddress(sources, 3), "1:100/3");
  EXPECT_EQ(BoundAddress(sources, 12), "1:100/12");
  EXPECT_EQ(BoundAddress(sources, 1), "");
  EXPECT_EQ(BoundAddress("", 2), "");
}

}  // namespace
}  // namespace vek
