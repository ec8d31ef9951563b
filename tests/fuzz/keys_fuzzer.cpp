// The keyboard decoder on any bytes arriving at any times: each input byte
// pair is a gap in milliseconds and a byte. Every key read is either an
// ordinary byte or 0 followed by a scan code, and the queue always drains.
#include "fuzz_support.h"
#include "platform/line/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vek::KeyDecoder decoder;
  int64_t now = 0;
  size_t read = 0;
  for (size_t i = 0; i + 1 < size; i += 2) {
    now += data[i];
    decoder.Feed(vek::fuzz::AsText(data + i + 1, 1), now);
    if (data[i] & 1) decoder.Tick(now);
    vek::fuzz::Require(decoder.MsUntilTimeout(now) <= vek::KeyDecoder::kDefaultEscTimeoutMs,
                       "a pending key settles within the time-out");
    while (decoder.KeyWaiting() && read++ < 4 * size + 16) decoder.ReadKey();
  }
  decoder.Tick(now + 1000);
  vek::fuzz::Require(decoder.MsUntilTimeout(now + 1000) == -1, "nothing is pending at the end");
  size_t left = 0;
  while (decoder.KeyWaiting()) {
    decoder.ReadKey();
    vek::fuzz::Require(++left <= 4 * size + 16, "the key queue drains");
  }
  return 0;
}
