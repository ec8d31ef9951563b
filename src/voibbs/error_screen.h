// The run-time error screen: what a failure nobody foresaw (an I/O error
// on a league file, say) shows and logs before the program ends with the
// error's number. Its "Error Occurred at: " address names the league
// operation that was running (first half) and its step (second half).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "voibbs/league_utility.h"

namespace vek {

// Operation ids for the error address.
namespace operation {
inline constexpr uint16_t kStartup = 0x0001;
inline constexpr uint16_t kAdminMenu = 0x0002;
inline constexpr uint16_t kAddBbs = 0x0010;
inline constexpr uint16_t kEditBbs = 0x0011;
inline constexpr uint16_t kDeleteBbs = 0x0012;
inline constexpr uint16_t kPrintBbsList = 0x0013;
inline constexpr uint16_t kResetLeague = 0x0020;
inline constexpr uint16_t kNodeDaily = 0x0040;
inline constexpr uint16_t kIncoming = 0x0041;
inline constexpr uint16_t kHostDaily = 0x0042;
inline constexpr uint16_t kTransport = 0x0050;
}  // namespace operation

struct ErrorSite {
  uint16_t operation = 0;
  uint16_t step = 0;
};

// Marks the operation running for its lifetime; the one it interrupted is
// current again afterwards, unless it ends through an exception: then it
// stays marked for the error screen.
class OperationScope {
 public:
  explicit OperationScope(uint16_t operation);
  ~OperationScope();
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;
  // Marks the step of the operation now under way.
  void Step(uint16_t step);

 private:
  ErrorSite saved_;
  int exceptions_;
};

ErrorSite CurrentErrorSite();
// "SSSS:OOOO", four upper-case hexadecimal digits each.
std::string ErrorAddressText(const ErrorSite& site);

// Rows 14 to 16 of the screen for an error number.
std::vector<std::string> ResolutionLines(int code);

// Beep, the framed error screen with the number, its class and text, the
// address and the resolution lines, left on the display; then its three
// log lines.
void ShowRuntimeErrorScreen(LeagueUtility& utility, int code, const ErrorSite& site);

}  // namespace vek
