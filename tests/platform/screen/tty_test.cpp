#include "platform/screen/tty.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>

#include <gtest/gtest.h>

namespace vek {
namespace {

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

class Pty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    ASSERT_EQ(tcgetattr(slave_, &cooked_), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  termios Mode() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  bool IsRaw() const {
    termios t = Mode();
    return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (t.c_iflag & (ICRNL | IXON)) == 0;
  }
  std::string Shown() const {
    std::string got;
    char buf[256];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    return got;
  }

  int master_ = -1;
  int slave_ = -1;
  termios cooked_{};
};

TEST_F(Pty, GuardSetsRawAndPutsTheSavedModeBack) {
  {
    RawModeGuard guard(slave_, -1);
    EXPECT_TRUE(guard.Raw());
    EXPECT_TRUE(IsRaw());
    RestoreTerminal();
    EXPECT_TRUE(SameMode(Mode(), cooked_));
    RestoreTerminal();  // again: nothing left to do
  }
  EXPECT_TRUE(SameMode(Mode(), cooked_));

  {
    RawModeGuard guard(slave_, -1);  // a later guard works again
    EXPECT_TRUE(IsRaw());
  }
  EXPECT_TRUE(SameMode(Mode(), cooked_));
}

TEST_F(Pty, AlternateScreenAroundTheRunAndAChildProgram) {
  uint64_t resumes = TerminalResumeCount();
  {
    RawModeGuard guard(slave_, slave_);
    EXPECT_EQ(Shown(), "\x1b[?1049h");
    SuspendForChild();
    EXPECT_TRUE(SameMode(Mode(), cooked_));
    EXPECT_EQ(Shown(), "\x1b[0m\x1b[?25h\x1b[?1049l");
    ResumeAfterChild();
    EXPECT_TRUE(IsRaw());
    EXPECT_EQ(Shown(), "\x1b[?1049h");
    EXPECT_EQ(TerminalResumeCount(), resumes + 1);
  }
  EXPECT_EQ(Shown(), "\x1b[0m\x1b[?25h\x1b[?1049l");
  EXPECT_TRUE(SameMode(Mode(), cooked_));
}

TEST_F(Pty, ModeComesBackWhenTheProgramEndsWithoutTheGuard) {
  // exit() skips the guard's destructor; std::terminate skips everything else.
  for (int how = 0; how < 2; ++how) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      new RawModeGuard(slave_, -1);
      if (!IsRaw()) _exit(3);
      if (how == 0) std::exit(0);
      std::terminate();
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    EXPECT_TRUE(SameMode(Mode(), cooked_)) << "end " << how;
  }
}

TEST(Tty, NotATerminalIsLeftAlone) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_FALSE(IsTerminal(p[0]));
  {
    RawModeGuard guard(p[0], p[1]);
    EXPECT_FALSE(guard.Raw());
  }
  close(p[1]);
  char c;
  EXPECT_EQ(read(p[0], &c, 1), 0);  // no screen switch was written
  close(p[0]);
}

}  // namespace
}  // namespace vek
