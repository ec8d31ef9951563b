// How much of what the door wrote its caller has read, on a line that tells
// only when its buffer is full: a pseudo-terminal holds some twenty
// kilobytes between the door and the program reading for the caller, and
// says nothing of how much of it waits (its output queue always reads 0).
//
// A write the buffer refuses is the one exact moment: the buffer holds its
// whole capacity, so the reader has read all but that much (give or take
// the step, kStep, in which it makes room). The pace is drawn from the
// moments that amount rose, over the last seconds; between them, and once
// the door stops writing, the reader is taken to go on at that pace. The
// estimate never goes below what the capacity allows (written less
// capacity), nor above what was written, nor, while writes are refused,
// more than a step above what the capacity allows. Until the first refusal
// the reader is taken to keep up (a caller who reads as fast as the door
// writes never fills the buffer), and so again once the buffer is not full
// when no pace could be drawn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/line/devices.h"
#include "platform/process/clock.h"

namespace vek {

class FillGauge {
 public:
  FillGauge(Clock& clock, size_t capacity) : clock_(&clock), capacity_(capacity) {}
  // A gauge for the line written through `fd` when it is a pseudo-terminal.
  static std::optional<FillGauge> ForDescriptor(Clock& clock, int fd);

  // The buffer took `bytes`.
  void Took(size_t bytes) { written_ += bytes; }
  // A write found the buffer full.
  void Full();
  // What the reader has read by now, by the estimate.
  uint64_t Read();
  // The line's progress, with `unsent` bytes of a send under way not taken yet.
  LineProgress Progress(size_t unsent) { return {written_ + unsent, Read(), Floor()}; }

  uint64_t Written() const { return written_; }
  // What the reader has read for certain: all but what the buffer holds.
  uint64_t Floor() const { return written_ > capacity_ ? written_ - capacity_ : 0; }
  // Bytes a second the reader is taken to read; 0 while not known.
  double Pace() const { return per_ms_ * 1000; }

 private:
  // The rises the pace is drawn from: those of the last kWindowMs.
  static constexpr int kWindowMs = 4000;
  // A pace needs rises at least this far apart.
  static constexpr int kMinSpanMs = 250;
  static constexpr size_t kPoints = 64;
  // The room a pseudo-terminal makes at a time as its reader reads.
  static constexpr uint64_t kStep = 512;
  // A refusal this recent says the buffer is still full.
  static constexpr int kStillFullMs = 100;

  Clock* clock_;  // a pointer, so that a line can put in a fresh gauge at each open
  size_t capacity_;
  uint64_t written_ = 0;
  bool anchored_ = false;  // a refusal was seen
  int64_t anchor_ms_ = 0;  // when the amount read last rose, and to what
  uint64_t anchor_read_ = 0;
  int64_t last_full_ms_ = 0;
  double per_ms_ = 0;  // the reader's pace, bytes a millisecond
  struct Point {
    int64_t ms = 0;
    uint64_t read = 0;
  };
  std::array<Point, kPoints> points_{};
  size_t next_point_ = 0;
  size_t point_count_ = 0;
};

// The capacity of a pseudo-terminal on this system: what a fresh one of our
// own, raw and not read, takes before a write is refused. 0 when none can
// be opened.
size_t PseudoTerminalCapacity();

// Whether `fd` is the slave side of a pseudo-terminal.
bool IsPseudoTerminal(int fd);

}  // namespace vek
