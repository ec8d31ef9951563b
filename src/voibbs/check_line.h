// One item of VOIBBS check's report: whether it is as a night needs it, and
// what was found. Shared by the report and the parts that make its lines.
#pragma once

#include <string>

namespace vek {

struct CheckLine {
  bool ok = false;
  std::string text;  // what was found, or the problem
};

}  // namespace vek
