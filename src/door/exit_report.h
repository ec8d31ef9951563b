// The run-time error report: the error number and its meaning in words.
#pragma once

#include <string>
#include <vector>

namespace vek {

// The two lines of the report for a run-time error number.
std::vector<std::string> RuntimeErrorReport(int code);

}  // namespace vek
