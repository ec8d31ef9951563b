// The run-time error report the door's own exit handler writes to the local
// screen when the program ends through a run-time error.
#pragma once

#include <string>
#include <vector>

namespace vek {

// The two lines of the report for a run-time error number: the "terminated"
// line and the category followed by the message.
std::vector<std::string> RuntimeErrorReport(int code);

}  // namespace vek
