// The estimate of what a caller has read from a buffer that tells only when
// it is full, against a model pseudo-terminal on the fake clock.
#include "platform/line/fill_gauge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <unistd.h>

#include "support/fakes.h"

namespace vek::test {
namespace {

constexpr size_t kCapacity = 20480;

// A pseudo-terminal of kCapacity read at `per_second`: it makes room in
// steps of 512 bytes as its reader reads, as the kernel's does.
struct ModelLine {
  double per_second;
  double read = 0;
  uint64_t written = 0;

  size_t Room() const {
    const double held = static_cast<double>(written) - read;
    const size_t free = kCapacity - static_cast<size_t>(std::max(held, 0.0));
    return free / 512 * 512;
  }
  void Pass(int ms) { read = std::min(read + per_second * ms / 1000, static_cast<double>(written)); }
};

// The writer offers 256-byte pieces while it has output, as the line does;
// every 10 ms the estimate is compared with what the model's reader read.
struct Miss {
  double worst_ahead = 0;   // bytes the estimate was past the reader
  double worst_behind = 0;  // bytes it was short of it
};

Miss Drive(FakeClock& clock, FillGauge& gauge, ModelLine& line, uint64_t output, int ms,
           uint64_t per_step = UINT64_MAX) {
  Miss run;
  for (int t = 0; t < ms; t += 10) {
    for (uint64_t step_end = line.written + std::min(per_step, output - line.written);
         line.written < step_end;) {
      if (line.Room() == 0) {
        gauge.Full();
        break;
      }
      size_t piece = std::min<uint64_t>({256, line.Room(), step_end - line.written});
      line.written += piece;
      gauge.Took(piece);
    }
    const double estimate = static_cast<double>(gauge.Read());
    EXPECT_LE(gauge.Read(), gauge.Written());
    EXPECT_GE(gauge.Read(), gauge.Floor());
    run.worst_ahead = std::max(run.worst_ahead, estimate - line.read);
    run.worst_behind = std::max(run.worst_behind, line.read - estimate);
    clock.Advance(10);
    line.Pass(10);
  }
  return run;
}

TEST(FillGauge, FollowsASlowReaderThroughAListingAndAfterItEnds) {
  // Readers from 4800 bit/s to 115200 bit/s: while the door writes and for
  // the time after it stops, the estimate stays within a quarter of
  // a second of the reader's line (and 600 bytes, the steps of the buffer).
  for (double per_second : {480.0, 960.0, 3840.0, 11520.0}) {
    FakeClock clock;
    FillGauge gauge(clock, kCapacity);
    ModelLine line{per_second};
    const uint64_t output = static_cast<uint64_t>(per_second * 30) + kCapacity;
    const double allowed = std::max(600.0, per_second / 4);
    // The first fill is taken at once: until then the reader counts as
    // keeping up, and the estimate falls back at the first refusal.
    Drive(clock, gauge, line, output, 500);
    Miss writing = Drive(clock, gauge, line, output, 29500);
    // Long enough for the reader to read it all.
    Miss after = Drive(clock, gauge, line, output,
                       static_cast<int>(1000 * (5 + kCapacity / per_second)));
    EXPECT_LE(writing.worst_ahead, allowed) << per_second;
    EXPECT_LE(writing.worst_behind, allowed) << per_second;
    EXPECT_LE(after.worst_ahead, allowed) << per_second;
    EXPECT_LE(after.worst_behind, allowed) << per_second;
    EXPECT_EQ(gauge.Read(), output) << per_second;  // all read in the end
    EXPECT_NEAR(gauge.Pace(), per_second, per_second / 10);
  }
}

TEST(FillGauge, AReaderWhoKeepsUpHasReadAllThatWasWritten) {
  FakeClock clock;
  FillGauge gauge(clock, kCapacity);
  ModelLine line{1e7};
  Drive(clock, gauge, line, 1 << 20, 2000, 2048);  // the door writes 200 KB a second
  EXPECT_EQ(gauge.Read(), gauge.Written());
  EXPECT_EQ(gauge.Pace(), 0);
}

TEST(FillGauge, APaceFromLongAgoIsForgotten) {
  FakeClock clock;
  FillGauge gauge(clock, kCapacity);
  ModelLine line{960};
  Drive(clock, gauge, line, 40000, 10000);
  ASSERT_GT(gauge.Pace(), 0);
  // The reader has read it all; a minute later a refusal comes alone: the
  // estimate holds there until refusals show the pace again.
  clock.Advance(60000);
  gauge.Took(kCapacity);
  gauge.Full();
  EXPECT_EQ(gauge.Pace(), 0);
  EXPECT_EQ(gauge.Read(), gauge.Floor());
  // No further refusal: with no pace to go by the reader is taken to keep
  // up, never to have stopped for good.
  clock.Advance(200);
  EXPECT_EQ(gauge.Read(), gauge.Written());
  // A new listing to a reader of 960 B/s: the pace is drawn afresh.
  ModelLine again{960, static_cast<double>(gauge.Floor()), gauge.Written()};  // it holds a fill
  Drive(clock, gauge, again, gauge.Written() + 40000, 3000);
  EXPECT_NEAR(gauge.Pace(), 960, 240);  // a few steps of 512 bytes so far
}

TEST(FillGauge, AFastReaderWhoFilledTheBufferForAMomentIsSoonCaughtUp) {
  FakeClock clock;
  FillGauge gauge(clock, kCapacity);
  gauge.Took(kCapacity);
  gauge.Full();
  clock.Advance(5);
  gauge.Took(4096);  // the reader made room at once
  gauge.Full();
  gauge.Took(1000);  // and the door's last bytes went in
  EXPECT_GT(gauge.Pace(), 100000);
  clock.Advance(300);
  EXPECT_EQ(gauge.Read(), gauge.Written());
}

TEST(PseudoTerminal, ItsCapacityIsMeasuredAndItsSlaveKnown) {
  // Some kilobytes at least on any kernel; the door's own terminal is a
  // pseudo-terminal or not, a pipe never.
  EXPECT_GE(PseudoTerminalCapacity(), 4096u);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  EXPECT_FALSE(IsPseudoTerminal(pipe_fds[1]));
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

}  // namespace
}  // namespace vek::test
