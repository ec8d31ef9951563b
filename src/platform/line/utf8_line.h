// A caller whose terminal speaks UTF-8 instead of code page 437: the line
// in between turns what the door sends into UTF-8 (the glyphs of the local
// screen) and what the caller types back into code page 437. A character
// the code page lacks, and malformed input, are dropped.
#pragma once

#include <deque>

#include "platform/line/devices.h"
#include "platform/screen/cp437.h"

namespace vek {

class Utf8Line : public SerialLine {
 public:
  explicit Utf8Line(SerialLine& inner) : inner_(inner) {}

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

 private:
  // Decodes everything the inner line holds.
  void Pull();

  SerialLine& inner_;
  Utf8Decoder decoder_;
  std::deque<uint8_t> received_;  // code page 437 bytes not yet read
};

}  // namespace vek
