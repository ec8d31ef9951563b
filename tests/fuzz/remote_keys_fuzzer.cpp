// The caller's key decoder on any bytes arriving at any times: each input
// byte pair is a gap in milliseconds and a byte. Every key is a character or
// an extended key with its scan code, a pending sequence settles within the
// delay, and the queue drains. Bytes that arrive together decode the same
// whether they come in one read or one by one.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/line/remote_keys.h"

namespace {

std::vector<vek::RemoteKey> Drain(vek::RemoteKeyDecoder& decoder, size_t limit) {
  std::vector<vek::RemoteKey> keys;
  while (decoder.KeyWaiting()) {
    vek::RemoteKey key = decoder.ReadKey();
    vek::fuzz::Require(key.scan == 0 || key.ch == 0, "a key is a character or an extended key");
    keys.push_back(key);
    vek::fuzz::Require(keys.size() <= limit, "the key queue drains");
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t limit = 2 * size + 16;
  vek::RemoteKeyDecoder decoder;
  int64_t now = 0;
  std::string bytes;
  for (size_t i = 0; i + 1 < size; i += 2) {
    now += data[i];
    decoder.Feed(vek::fuzz::AsText(data + i + 1, 1), now);
    bytes.push_back(static_cast<char>(data[i + 1]));
    if (data[i] & 1) decoder.Tick(now);
    vek::fuzz::Require(decoder.MsUntilTimeout(now) <= vek::RemoteKeyDecoder::kDefaultEscTimeoutMs,
                       "a pending key settles within the delay");
    Drain(decoder, limit);
  }
  decoder.Tick(now + 1000);
  vek::fuzz::Require(decoder.MsUntilTimeout(now + 1000) == -1, "nothing is pending at the end");
  Drain(decoder, limit);

  vek::RemoteKeyDecoder at_once;
  at_once.Feed(bytes, 0);
  at_once.Tick(1000);
  vek::RemoteKeyDecoder one_by_one;
  for (char b : bytes) one_by_one.Feed(std::string_view(&b, 1), 0);
  one_by_one.Tick(1000);
  vek::fuzz::Require(Drain(at_once, limit) == Drain(one_by_one, limit),
                     "one read or many decode alike");
  return 0;
}
