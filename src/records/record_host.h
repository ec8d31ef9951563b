// What a record operation needs from the program it runs in: the clock its
// lock waits and log stamps go by, and a way to tell the caller what it must
// know (a lock that never came free, the monthly maintenance under way). The
// door answers with its screens (screens/record_screens.h), so the data files
// draw nothing themselves and the programs that only read them link no door.
#pragma once

#include <string_view>

#include "platform/process/clock.h"

namespace vek {

class RecordHost {
 public:
  virtual Clock& GetClock() = 0;
  // A fault the session cannot go on after: shown to the caller, then the
  // program ends (exit code 2).
  [[noreturn]] virtual void FatalError(std::string_view message) = 0;
  // The monthly maintenance begins (before the player file is reset) and is done.
  virtual void MonthlyMaintenanceBegins() = 0;
  virtual void MonthlyMaintenanceDone() = 0;

 protected:
  ~RecordHost() = default;
};

}  // namespace vek
