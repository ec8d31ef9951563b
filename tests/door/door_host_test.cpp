/*
 * Checks how TakeLinkSwitches picks the link's switches out of a command line, wherever they
 * stand, and leaves the door's own parameters in their order. An environment variable can also
 * turn UTF-8 on.
 */
#include "door/door_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vek {
namespace {

TEST(LinkSwitches, TakenFromAnywhereLeavingTheDoorsParameters) {
  // A value inherited from the shell would turn utf8 on in rows that expect it off.
  unsetenv("VEKOIL_UTF8");
  struct Case {
    std::vector<std::string> params;
    std::vector<std::string> rest;
    LinkKind kind;
    bool telnet;
    bool utf8;
    std::string unknown;
  } cases[] = {
      {{"V.CFG"}, {"V.CFG"}, LinkKind::kSerial, false, false, ""},
      {{"V.CFG", "--stdio", "/L"}, {"V.CFG", "/L"}, LinkKind::kStdio, false, false, ""},
      {{"--telnet", "V.CFG", "--stdio", "5"}, {"V.CFG", "5"}, LinkKind::kStdio, true, false, ""},
      {{"V.CFG", "--utf8"}, {"V.CFG"}, LinkKind::kSerial, false, true, ""},
      // Telnet belongs to the stdio link; a serial port carries no telnet.
      {{"V.CFG", "--telnet"}, {"V.CFG"}, LinkKind::kSerial, false, false, ""},
      {{"V.CFG", "--sdtio", "-5"}, {"V.CFG", "-5"}, LinkKind::kSerial, false, false, "--sdtio"},
  };
  // Taken by reference and not const, because the switches are removed from the row's own params,
  // which are then compared with rest.
  for (Case& c : cases) {
    std::string unknown;
    LinkChoice link = TakeLinkSwitches(c.params, unknown);
    EXPECT_EQ(c.params, c.rest);
    EXPECT_EQ(link.kind, c.kind);
    EXPECT_EQ(link.telnet, c.telnet);
    EXPECT_EQ(link.utf8, c.utf8);
    // A misspelt switch is removed and reported, while "-5", with its single dash, stays a
    // parameter.
    EXPECT_EQ(unknown, c.unknown);
  }
  setenv("VEKOIL_UTF8", "1", 1);
  std::vector<std::string> params{"V.CFG"};
  std::string unknown;
  EXPECT_TRUE(TakeLinkSwitches(params, unknown).utf8);
  unsetenv("VEKOIL_UTF8");
}

}  // namespace
}  // namespace vek
