// The caller's character set on the line: code page 437 as the door writes
// it, or UTF-8, where the line in between turns what the door sends into
// UTF-8 (the glyphs of the local screen) and what the caller types back into
// code page 437. A character the code page lacks, and malformed input, are
// dropped.
//
// Until the set is known (a setting chose none and the terminal has not
// been asked yet, or never answered) the door's bytes go out as they are,
// and the caller's keys are read either way: a whole UTF-8 character of the
// code page is taken as that character, and the terminal is then taken to
// speak UTF-8 both ways; every other byte is a code page 437 byte.
#pragma once

#include <deque>
#include <string>

#include "platform/line/devices.h"
#include "platform/screen/cp437.h"

namespace vek {

enum class CharacterSet {
  kUnknown,  // not known yet: code page 437 out, either in
  kCp437,
  kUtf8,
};

class Utf8Line : public SerialLine {
 public:
  explicit Utf8Line(SerialLine& inner, CharacterSet set = CharacterSet::kUtf8)
      : inner_(inner), set_(set) {}

  // The set spoken from the next byte on.
  void SetCharacterSet(CharacterSet set);
  CharacterSet GetCharacterSet() const { return set_; }

  void ComOpen(int port) override { inner_.ComOpen(port); }
  bool IsOpen() const override { return inner_.IsOpen(); }
  void ComSetParams(int32_t speed, int data_bits, int parity, int stop_bits) override {
    inner_.ComSetParams(speed, data_bits, parity, stop_bits);
  }
  void ComSendByte(uint8_t byte) override;
  void ComSendBytes(std::string_view bytes) override;
  bool ComDataWaiting() override;
  uint8_t ComReadByte() override;
  bool CarrierPresent() override { return inner_.CarrierPresent(); }
  void ComClose() override { inner_.ComClose(); }
  int PollFd() const override { return inner_.PollFd(); }
  void SetSendWaitHook(std::function<void()> hook) override {
    inner_.SetSendWaitHook(std::move(hook));
  }
  size_t PacedBytes() const override { return inner_.PacedBytes(); }
  void AbandonSends(bool on) override { inner_.AbandonSends(on); }
  int64_t LastTookMs() const override { return inner_.LastTookMs(); }
  // In the inner line's bytes, as the counts of written and read agree.
  std::optional<LineProgress> Progress() override { return inner_.Progress(); }

 private:
  // Decodes everything the inner line holds.
  void Pull();
  // One received byte while the set is not known.
  void PullEither(uint8_t byte);
  // The bytes of a UTF-8 character begun but not ended, as code page 437.
  void GiveUpPending();

  SerialLine& inner_;
  CharacterSet set_;
  Utf8Decoder decoder_;
  std::string pending_;           // a UTF-8 character begun while the set is not known
  std::deque<uint8_t> received_;  // code page 437 bytes not yet read
};

}  // namespace vek
