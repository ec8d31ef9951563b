/*
 * Checks the outcomes of WaitForInput on a pipe: empty, holding a byte, and interrupted by a
 * signal.
 */
#include "platform/process/wait.h"

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "caught_signal.h"

namespace vek {
namespace {

using test::CaughtSignal;
using test::g_caught;

TEST(WaitForInput, ReadyTimeoutAndInterrupted) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // The -1 entry must be skipped rather than reported as ready.
  EXPECT_EQ(WaitForInput({-1, p[0]}, 0), WaitResult::kTimeout);
  ASSERT_EQ(write(p[1], "x", 1), 1);
  EXPECT_EQ(WaitForInput({-1, p[0]}, 1000), WaitResult::kReady);

  char c;
  // Drains the byte, or the next wait would be ready at once.
  ASSERT_EQ(read(p[0], &c, 1), 1);
  CaughtSignal alarm_signal(SIGALRM);
  itimerval once{};
  once.it_value.tv_usec = 10000;
  setitimer(ITIMER_REAL, &once, nullptr);
  EXPECT_EQ(WaitForInput({p[0]}, 10000), WaitResult::kInterrupted);
  EXPECT_EQ(g_caught, SIGALRM);
  close(p[0]);
  close(p[1]);
}

}  // namespace
}  // namespace vek
