/*
 * Runs TakeLinkSwitches over two tables of command lines, first with VEKOIL_UTF8 unset, then with
 * a value set for each row. The call edits the parameter list in place, returns the link choice
 * and reports an unrecognised switch through its second argument.
 */
#include "door/door_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vek {
namespace {

constexpr CharacterSet kEither = CharacterSet::kUnknown;  // found per caller

TEST(LinkSwitches, TakenFromAnywhereLeavingTheDoorsParameters) {
  // A value inherited from the shell could force a character set and fail the rows expecting
  // kEither.
  unsetenv("VEKOIL_UTF8");
  struct Case {
    std::vector<std::string> params;
    std::vector<std::string> rest;
    LinkKind kind;
    bool telnet;
    CharacterSet charset;
    // "--sdtio" is removed from the parameters and reported here, while "-5", with its single
    // dash, stays for the door.
    std::string unknown;
  } cases[] = {
      {{"V.CFG"}, {"V.CFG"}, LinkKind::kSerial, false, kEither, ""},
      {{"V.CFG", "--stdio", "/L"}, {"V.CFG", "/L"}, LinkKind::kStdio, false, kEither, ""},
      {{"--telnet", "V.CFG", "--stdio", "5"}, {"V.CFG", "5"}, LinkKind::kStdio, true, kEither, ""},
      {{"V.CFG", "--utf8"}, {"V.CFG"}, LinkKind::kSerial, false, CharacterSet::kUtf8, ""},
      {{"--cp437", "V.CFG"}, {"V.CFG"}, LinkKind::kSerial, false, CharacterSet::kCp437, ""},
      // Telnet belongs to the stdio link; a serial port carries no telnet.
      {{"V.CFG", "--telnet"}, {"V.CFG"}, LinkKind::kSerial, false, kEither, ""},
      {{"V.CFG", "--sdtio", "-5"}, {"V.CFG", "-5"}, LinkKind::kSerial, false, kEither, "--sdtio"},
  };
  // Not const, since the call strips c.params itself before it is compared with c.rest.
  for (Case& c : cases) {
    std::string unknown;
    LinkChoice link = TakeLinkSwitches(c.params, unknown);
    EXPECT_EQ(c.params, c.rest);
    EXPECT_EQ(link.kind, c.kind);
    EXPECT_EQ(link.telnet, c.telnet);
    EXPECT_EQ(link.charset, c.charset);
    EXPECT_EQ(unknown, c.unknown);
  }
  // The environment forces a set too; the switches win over it.
  struct EnvCase {
    const char* value;
    std::vector<std::string> params;
    CharacterSet charset;
  } env_cases[] = {
      {"1", {"V.CFG"}, CharacterSet::kUtf8},
      {"0", {"V.CFG"}, CharacterSet::kCp437},
      {"yes", {"V.CFG"}, kEither},
      {"1", {"V.CFG", "--cp437"}, CharacterSet::kCp437},
  };
  for (EnvCase& c : env_cases) {
    // The final 1 overwrites the previous row's value; with 0 the second row would still see "1".
    setenv("VEKOIL_UTF8", c.value, 1);
    std::string unknown;
    EXPECT_EQ(TakeLinkSwitches(c.params, unknown).charset, c.charset) << c.value;
  }
  unsetenv("VEKOIL_UTF8");
}

}  // namespace
}  // namespace vek
