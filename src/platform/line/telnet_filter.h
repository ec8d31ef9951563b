// The telnet protocol on a caller's connection, as a byte parser of its own:
// received bytes in, the caller's data bytes and the answers owed to the
// client out. Commands and subnegotiations never reach the door as keys,
// also when one is torn across reads; CR, CR NUL, CR LF and a bare LF are
// each one CR (Enter, see enter_keys.h). On the way out, byte FFh is doubled.
// A client that turns character mode off (echo or go-ahead suppression) is
// asked for it once more; line mode itself is refused.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line/enter_keys.h"

namespace vek {

namespace telnet {
inline constexpr uint8_t kIac = 255;
inline constexpr uint8_t kDont = 254;
inline constexpr uint8_t kDo = 253;
inline constexpr uint8_t kWont = 252;
inline constexpr uint8_t kWill = 251;
inline constexpr uint8_t kSb = 250;
inline constexpr uint8_t kSe = 240;
inline constexpr uint8_t kBinary = 0;
inline constexpr uint8_t kEcho = 1;
inline constexpr uint8_t kSuppressGoAhead = 3;
inline constexpr uint8_t kNaws = 31;
}  // namespace telnet

class TelnetFilter {
 public:
  TelnetFilter();

  // What the door sends first on a connection it owns: it will echo and
  // suppress go-ahead (so the client leaves line mode and sends each key as
  // it is typed), and both sides send 8-bit bytes.
  std::string Opening();

  // Received bytes: the caller's data is appended to `data`, answers to the
  // client's requests to `reply` (to be sent as they are).
  void Receive(std::string_view bytes, std::string& data, std::string& reply);

  // The bytes as they go out on the connection: FFh doubled.
  static std::string EscapeOutput(std::string_view bytes);

  // Whether an option is in force on this side (WILL agreed) or the client's.
  bool Ours(uint8_t option) const { return ours_[option].on; }
  bool Theirs(uint8_t option) const { return theirs_[option].on; }

 private:
  enum class State { kData, kCommand, kOption, kSub, kSubCommand };

  // One side of an option: whether it is in force, and whether we asked for
  // the change the next answer settles (that answer then needs no reply).
  struct Side {
    bool on = false;
    bool asked = false;
    bool asked_again = false;  // a character-mode option the client turned off
  };

  void DataByte(uint8_t b, std::string& data);
  void Negotiate(uint8_t verb, uint8_t option, std::string& reply);
  // The client asks (DO/DONT for our side, WILL/WONT for its own).
  void Request(Side& side, bool wanted, bool acceptable, bool character_mode, uint8_t yes,
               uint8_t no, uint8_t option, std::string& reply);

  State state_ = State::kData;
  uint8_t verb_ = 0;
  EnterKeys enter_;
  std::array<Side, 256> ours_{};
  std::array<Side, 256> theirs_{};
};

}  // namespace vek
