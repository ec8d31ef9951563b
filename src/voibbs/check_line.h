// One item of VOIBBS check's report: whether it is as a night needs it, and
// what was found. Shared by the report and the parts that make its lines.
#pragma once

#include <string>

namespace vek {

// kOk: as a night needs it. kWarn: worth the sysop's look, but the night runs
// as ever (a link without a key, what an earlier night set aside). kFail:
// stops or spoils a night; the night script does not start on it.
enum class CheckKind { kOk, kWarn, kFail };

struct CheckLine {
  CheckKind kind = CheckKind::kFail;
  std::string text;  // what was found, or the problem
};

}  // namespace vek
