// The telnet filter on any bytes from a caller. The first input byte picks
// where the rest is cut into two reads. Whatever the cut, the caller's data
// and the answers are the same as for one read; every answer is a whole
// three-byte negotiation; and the door's own output, escaped, comes back as
// itself (CR aside, which pairs with the next byte, and LF, which is Enter
// and reads back as CR).
#include <string>

#include "fuzz_support.h"
#include "platform/line/telnet_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input = vek::fuzz::AsText(data + 1, size - 1);
  size_t cut = input.empty() ? 0 : data[0] % (input.size() + 1);

  vek::TelnetFilter whole;
  std::string whole_data, whole_reply;
  whole.Receive(input, whole_data, whole_reply);

  vek::TelnetFilter torn;
  std::string torn_data, torn_reply;
  torn.Receive(input.substr(0, cut), torn_data, torn_reply);
  torn.Receive(input.substr(cut), torn_data, torn_reply);

  vek::fuzz::Require(torn_data == whole_data, "a cut between reads changes no data");
  vek::fuzz::Require(torn_reply == whole_reply, "a cut between reads changes no answer");
  vek::fuzz::Require(whole_data.size() <= input.size(), "the data is never longer than the input");
  vek::fuzz::Require(whole_reply.size() % 3 == 0, "answers are whole negotiations");
  for (size_t i = 0; i < whole_reply.size(); i += 3) {
    auto verb = static_cast<uint8_t>(whole_reply[i + 1]);
    vek::fuzz::Require(static_cast<uint8_t>(whole_reply[i]) == vek::telnet::kIac &&
                           verb >= vek::telnet::kWill,
                       "every answer is IAC WILL/WONT/DO/DONT and an option");
  }

  std::string plain;
  for (char c : input) {
    if (c != '\r') plain.push_back(c);
  }
  vek::TelnetFilter back;
  std::string back_data, back_reply;
  back.Receive(vek::TelnetFilter::EscapeOutput(plain), back_data, back_reply);
  std::string expected = plain;
  for (char& c : expected) {
    if (c == '\n') c = '\r';
  }
  vek::fuzz::Require(back_data == expected && back_reply.empty(), "escaped output reads back whole");
  return 0;
}
