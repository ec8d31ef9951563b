/*
 * Parses the configuration from text, one value a line in a fixed order, and checks the two
 * answers derived from it: whether this BBS is the host and whether its mail is crash mail.
 * Parsing keeps the values as written; the directory separators are added in a second step.
 */
#include "voibbs/league_config.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

TEST(LeagueConfig, ReadsElevenLinesWholeAndIgnoresTheRest) {
  const LeagueConfig c = ParseLeagueConfig(
      "1:2/3\r\n1:2/4\r\nVek Oil\r\n/var/spool/netmail\r\n/var/spool/in\\\r\nINFILES\r\n"
      "OUTFILES/\r\nOUTZIP\r\nINZIP\r\n  The Oil Well  \r\ncrash\r\n(**** comment ****)\r\n");
  EXPECT_EQ(c.OwnAddress, "1:2/3");
  EXPECT_EQ(c.HubAddress, "1:2/4");
  EXPECT_EQ(c.DoorName, "Vek Oil");
  EXPECT_EQ(c.InboundDir, "/var/spool/in\\");
  EXPECT_EQ(c.InzipDir, "INZIP");
  EXPECT_EQ(c.BbsName, "  The Oil Well  ");  // not trimmed
  EXPECT_EQ(c.CrashFlag, "crash");
  EXPECT_FALSE(c.IsHost());

  LeagueConfig dirs = c;
  // Works on a copy so that the parsed values remain for comparison. A backslash counts as a
  // separator as well as a slash.
  AppendDirSeparators(dirs);
  EXPECT_EQ(dirs.NetmailDir, "/var/spool/netmail/");
  EXPECT_EQ(dirs.InboundDir, "/var/spool/in\\");  // already ends in a separator
  EXPECT_EQ(dirs.InfilesDir, "INFILES/");
  EXPECT_EQ(dirs.OutfilesDir, "OUTFILES/");
  EXPECT_EQ(dirs.BbsName, c.BbsName);  // only directories change
}

TEST(LeagueConfig, MissingLinesAreEmptyAndLfAloneEndsALine) {
  // The ninth value counts although no line end follows it.
  const LeagueConfig c = ParseLeagueConfig("a\nb\nc\nd\ne\nf\ng\nh\ni");  // nine lines, no end
  EXPECT_EQ(c.InzipDir, "i");
  EXPECT_EQ(c.BbsName, "");
  EXPECT_EQ(c.CrashFlag, "");
  EXPECT_FALSE(c.Crash());
  EXPECT_EQ(ParseLeagueConfig("").OwnAddress, "");
}

// The addresses are compared as text, not as numbers, so one trailing blank makes a node of the
// host.
TEST(LeagueConfig, HostWhenBothAddressesAreTheSameText) {
  EXPECT_TRUE(ParseLeagueConfig("1:2/3\r\n1:2/3\r\n").IsHost());
  EXPECT_FALSE(ParseLeagueConfig("1:2/3\r\n1:2/3 \r\n").IsHost());  // blanks count
  EXPECT_TRUE(ParseLeagueConfig("\r\n\r\n").IsHost());
}

// Either case of the letter will do, but it must be the very first character: a blank before it
// turns crash off.
TEST(LeagueConfig, CrashOnlyForAFirstC) {
  const struct {
    const char* flag;
    bool crash;
  } cases[] = {{"C", true},  {"crash", true}, {"c", true}, {"hold", false},
               {"H", false}, {"x", false},    {"", false}, {" C", false}};
  for (const auto& c : cases) {
    LeagueConfig config;
    config.CrashFlag = c.flag;
    EXPECT_EQ(config.Crash(), c.crash) << '"' << c.flag << '"';
  }
}

TEST(LeagueConfig, LongLinesAreCutTo255Characters) {
  // The cut is silent: 300 characters go in, 255 stay.
  const LeagueConfig c = ParseLeagueConfig(std::string(300, 'x') + "\r\n");
  EXPECT_EQ(c.OwnAddress.size(), 255u);
}

}  // namespace
}  // namespace vek
