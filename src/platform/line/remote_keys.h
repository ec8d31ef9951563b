// The caller's keys: the bytes a remote terminal sends (already UTF-8
// turned into CP437 by the caller's line) turned into keys by the shared
// escape-key decoder. ESC and a letter are two keys: a caller's terminal has
// no Alt the door reads. The door feeds it from the caller's line.
#pragma once

#include "platform/line/escape_keys.h"

namespace vek {

using RemoteKey = DecodedKey;

class RemoteKeyDecoder : public EscapeKeyDecoder {
 public:
  // Long enough for the rest of a sequence to follow over a network link,
  // short enough that a lone ESC feels immediate.
  static constexpr int kDefaultEscTimeoutMs = 150;

  explicit RemoteKeyDecoder(int esc_timeout_ms = kDefaultEscTimeoutMs)
      : EscapeKeyDecoder(KeyRules{.esc_timeout_ms = esc_timeout_ms}) {}
};

}  // namespace vek
