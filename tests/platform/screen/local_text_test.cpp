/*
 * Sends local text through a pipe and compares the UTF-8 bytes that come out.
 */
#include "platform/screen/local_text.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace vek {
namespace {

TEST(LocalText, StartUpFailureLineInUtf8WithItsBells) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  WriteLocalText("\a\a", p[1]);
  WriteLocalLine("\xFE Can't find config file \x9B" "VEKOIL.CFG\xC4", p[1]);
  // Without this close the read loop would never see end of file and would block.
  close(p[1]);
  std::string got;
  char buf[256];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  close(p[0]);
  EXPECT_EQ(got, "\a\a■ Can't find config file ¢VEKOIL.CFG─\n");  // LF alone off a terminal
}

}  // namespace
}  // namespace vek
