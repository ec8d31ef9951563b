/*
 * Runs real programs through RunChild and checks the output handed to its callback, the exit code
 * and the start error.
 */
#include "platform/process/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vek {
namespace {

ChildResult Capture(const std::vector<std::string>& argv, std::string& out) {
  // Output may come in several pieces, so each is appended.
  return RunChild(argv, [&](std::string_view piece) { out += piece; });
}

TEST(ChildProcess, CapturesBothStreamsInOrderAndTheExitCode) {
  std::string out;
  // The stderr line must land between the two stdout lines, so collecting the streams separately
  // and joining them afterwards would fail.
  ChildResult r = Capture({"/bin/sh", "-c", "echo one; echo two >&2; echo three; exit 3"}, out);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(out, "one\ntwo\nthree\n");
}

TEST(ChildProcess, ArgumentsReachTheProgramUnchanged) {
  std::string out;
  // A shell string would split or expand these; an argument vector does not.
  Capture({"/bin/sh", "-c", "printf '[%s]' \"$@\"", "sh", "a b", "$HOME", "*;x"}, out);
  EXPECT_EQ(out, "[a b][$HOME][*;x]");
}

TEST(ChildProcess, StandardInputIsEmptyAndSignalsGiveTheirCode) {
  std::string out;
  EXPECT_EQ(Capture({"/bin/cat"}, out).exit_code, 0);
  EXPECT_EQ(out, "");
  // Death by a signal is reported as 128 plus its number: signal 9 gives 137.
  EXPECT_EQ(Capture({"/bin/sh", "-c", "kill -9 $$"}, out).exit_code, 128 + 9);
}

TEST(ChildProcess, AMissingProgramDoesNotStart) {
  std::string out;
  ChildResult r = Capture({"/nonexistent/program"}, out);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, ENOENT);
  EXPECT_FALSE(RunChild({}, nullptr).started);
}

}  // namespace
}  // namespace vek
