// The league mail the utility reads from outside: stored netmail messages
// (*.MSG) and ROUTE.CFG. A decoded message stays within its stated limits.
#include <span>

#include "fuzz_support.h"
#include "transport/league_mail.h"
#include "transport/netmail_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vek::NetmailMessage message = vek::DecodeMessage(std::span<const uint8_t>(data, size));
  vek::fuzz::Require(message.lines.size() <= static_cast<size_t>(vek::kMaxMessageLines),
                     "at most 98 lines and an error line");
  for (const std::string& line : message.lines) {
    vek::fuzz::Require(line.size() <= 79, "a line is wrapped at 79 characters");
  }
  (void)vek::EncodeMessage(message);
  for (const vek::RouteLine& route : vek::ParseRoutes(vek::fuzz::AsText(data, size))) {
    (void)route;
  }
  return 0;
}
