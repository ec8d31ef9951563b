#include "platform/line/telnet_filter.h"

namespace vek {
namespace {

using namespace telnet;

// The options the door agrees to, on its own side (it echoes, suppresses
// go-ahead and sends 8-bit bytes) and on the client's (8-bit bytes, no
// go-ahead). Everything else is refused, so the client sends no reports the
// door cannot use (window size, terminal type).
struct OptionPolicy {
  uint8_t option;
  bool ours;    // the door will do it (answers DO with WILL)
  bool theirs;  // the client may do it (answers WILL with DO)
};
constexpr OptionPolicy kPolicy[] = {
    {kBinary, true, true},
    {kEcho, true, false},
    {kSuppressGoAhead, true, true},
};

const OptionPolicy* PolicyOf(uint8_t option) {
  for (const OptionPolicy& p : kPolicy) {
    if (p.option == option) return &p;
  }
  return nullptr;
}
bool OursAcceptable(uint8_t option) {
  const OptionPolicy* p = PolicyOf(option);
  return p != nullptr && p->ours;
}
bool TheirsAcceptable(uint8_t option) {
  const OptionPolicy* p = PolicyOf(option);
  return p != nullptr && p->theirs;
}

void Command(std::string& out, uint8_t verb, uint8_t option) {
  out.push_back(static_cast<char>(kIac));
  out.push_back(static_cast<char>(verb));
  out.push_back(static_cast<char>(option));
}

}  // namespace

TelnetFilter::TelnetFilter() = default;

std::string TelnetFilter::Opening() {
  std::string out;
  for (uint8_t option : {kEcho, kSuppressGoAhead, kBinary}) {
    if (!ours_[option].on) {
      ours_[option].asked = true;
      Command(out, kWill, option);
    }
  }
  for (uint8_t option : {kSuppressGoAhead, kBinary}) {
    if (!theirs_[option].on) {
      theirs_[option].asked = true;
      Command(out, kDo, option);
    }
  }
  return out;
}

void TelnetFilter::DataByte(uint8_t b, std::string& data) {
  enter_.Put(b, data);
  state_ = State::kData;
}

void TelnetFilter::Receive(std::string_view bytes, std::string& data, std::string& reply) {
  for (unsigned char b : bytes) {
    switch (state_) {
      case State::kData:
        if (b == kIac) {
          state_ = State::kCommand;
        } else {
          DataByte(b, data);
        }
        break;
      case State::kCommand:
        if (b == kIac) {
          DataByte(b, data);  // a doubled FFh is the byte itself
        } else if (b >= kWill) {
          verb_ = b;
          state_ = State::kOption;
        } else if (b == kSb) {
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // NOP, GA, AYT and the like: nothing for the door
        }
        break;
      case State::kOption:
        Negotiate(verb_, b, reply);
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == kIac) state_ = State::kSubCommand;
        break;  // the report's contents (window size, terminal type) are dropped
      case State::kSubCommand:
        // IAC SE ends it; IAC IAC is a data byte inside it; anything else
        // is a broken report, ended here too so the line is not lost.
        state_ = b == kIac ? State::kSub : State::kData;
        break;
    }
  }
}

void TelnetFilter::Request(Side& side, bool wanted, bool acceptable, bool character_mode,
                           uint8_t yes, uint8_t no, uint8_t option, std::string& reply) {
  bool asked = side.asked;
  side.asked = false;
  if (wanted && acceptable) {
    if (!side.on && !asked) Command(reply, yes, option);
    side.on = true;
  } else if (wanted) {
    Command(reply, no, option);
  } else if (side.on) {
    side.on = false;
    if (!asked) Command(reply, no, option);
    // Character mode switched off (a client's "mode line"): the door asks
    // for it once more; a second switch-off stands.
    if (character_mode && !side.asked_again) {
      side.asked_again = true;
      side.asked = true;
      Command(reply, yes, option);
    }
  }
  // A refusal of what we asked for, or of what is already off, needs no answer.
}

void TelnetFilter::Negotiate(uint8_t verb, uint8_t option, std::string& reply) {
  switch (verb) {
    case kDo:
    case kDont:
      Request(ours_[option], verb == kDo, OursAcceptable(option),
              option == kEcho || option == kSuppressGoAhead, kWill, kWont, option, reply);
      break;
    case kWill:
    case kWont:
      Request(theirs_[option], verb == kWill, TheirsAcceptable(option),
              option == kSuppressGoAhead, kDo, kDont, option, reply);
      break;
    default:
      break;
  }
}

std::string TelnetFilter::EscapeOutput(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    out.push_back(c);
    if (static_cast<uint8_t>(c) == kIac) out.push_back(c);
  }
  return out;
}

}  // namespace vek
