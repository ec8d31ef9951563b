// The texts of run-time errors: their messages and classes, which the league
// utility's error screen shows, and the report the door's exit handler writes
// to the local screen when it ends through one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vek {

// The text of a run-time error number without a final full stop ("File
// not found"; "Unknown Error" for a number without one), and its class
// ("DOS ERROR: " for 1-18, "I/O ERROR: " for 100-106, "CRITICAL ERROR: "
// for 150-162 and 200-216, empty otherwise). The league utility's error
// screen shows them too.
std::string_view RuntimeErrorText(int code);
std::string_view RuntimeErrorCategory(int code);

// The two lines of the report for a run-time error number: the "terminated"
// line and the category followed by the message.
std::vector<std::string> RuntimeErrorReport(int code);

}  // namespace vek
