/*
 * Checks that an error number becomes two lines, one with the number and one with its category and
 * message.
 */
#include "text/runtime_errors.h"

#include <gtest/gtest.h>

namespace vek {
namespace {

TEST(RuntimeErrorReport, NumberCategoryAndMessage) {
  // The number is right-aligned in three columns, and 1000 widens the field instead of being cut.
  // An unlisted number can still have a category: 7 keeps "DOS ERROR", while 107 gets the bare
  // "Unknown Error."
  struct {
    int code;
    const char* first;
    const char* second;
  } cases[] = {
      {2, "Program terminated with error number   2.", "DOS ERROR: File not found."},
      {7, "Program terminated with error number   7.", "DOS ERROR: Unknown Error."},
      {18, "Program terminated with error number  18.", "DOS ERROR: No More Files."},
      {106, "Program terminated with error number 106.", "I/O ERROR: Invalid numeric format."},
      {162, "Program terminated with error number 162.", "CRITICAL ERROR: Hardware failure."},
      {200, "Program terminated with error number 200.", "CRITICAL ERROR: Division by zero."},
      {216, "Program terminated with error number 216.",
       "CRITICAL ERROR: General Protection fault."},
      {107, "Program terminated with error number 107.", "Unknown Error."},
      {300, "Program terminated with error number 300.", "Unknown Error."},
      {1000, "Program terminated with error number 1000.", "Unknown Error."},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = RuntimeErrorReport(c.code);
    // ASSERT leaves the test here, since indexing a shorter vector below would be undefined.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], c.first);
    EXPECT_EQ(lines[1], c.second);
  }
}

}  // namespace
}  // namespace vek
