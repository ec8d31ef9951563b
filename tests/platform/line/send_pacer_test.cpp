// The pacing of sends to a slow line, on the fake clock.
#include "platform/line/send_pacer.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/fakes.h"

namespace vek::test {
namespace {

constexpr size_t kAll = std::numeric_limits<size_t>::max();

// A line that takes `per_frame` bytes each frame time and refuses the rest,
// for `frames` frames: the sender offers what the pacer allows, and waits
// for the next frame when it allows nothing or the line refuses.
void Feed(SendPacer& pacer, FakeClock& clock, size_t per_frame, int frames) {
  for (int i = 0; i < frames; ++i) {
    size_t room = per_frame;
    for (;;) {
      size_t offer = std::min<size_t>(pacer.Allowance(), 512);
      if (offer == 0) break;
      if (room == 0) {
        pacer.Refused();
        break;
      }
      size_t took = std::min(offer, room);
      pacer.Took(took);
      room -= took;
    }
    clock.Advance(SendPacer::kFrameMs);
  }
}

TEST(SendPacer, ALineThatStaysFullIsPacedNearWhatItTakes) {
  FakeClock clock;
  SendPacer pacer(clock);
  EXPECT_EQ(pacer.Allowance(), kAll);
  // A refusal shorter than a frame is no slow line.
  pacer.Took(4096);
  pacer.Refused();
  clock.Advance(SendPacer::kFrameMs / 2);
  pacer.Took(100);
  EXPECT_FALSE(pacer.Paced());

  Feed(pacer, clock, 40, 50);  // 1,000 bytes a second
  ASSERT_TRUE(pacer.Paced());
  EXPECT_GE(pacer.PerFrame(), 40u);  // never below what the line takes
  EXPECT_LE(pacer.PerFrame(), 60u);
  // A frame's share, in pieces, then nothing until the next frame.
  size_t share = pacer.Allowance();
  EXPECT_EQ(share, pacer.PerFrame());
  pacer.Took(share);
  EXPECT_EQ(pacer.Allowance(), 0u);
  EXPECT_GT(pacer.MsToNextFrame(), 0);

  // Refused writes keep the pace, never below what the line takes.
  size_t pace = pacer.PerFrame();
  Feed(pacer, clock, 40, 50);
  EXPECT_LE(pacer.PerFrame(), pace);
  EXPECT_GE(pacer.PerFrame(), 40u);
  pace = pacer.PerFrame();

  // A line that takes all it is offered earns a faster pace, and past a
  // fast line's pace it is no longer paced.
  Feed(pacer, clock, 100000, 14);  // 560 ms
  EXPECT_EQ(pacer.PerFrame(), 2 * pace);
  Feed(pacer, clock, 100000, 100);
  EXPECT_FALSE(pacer.Paced());
  EXPECT_EQ(pacer.Allowance(), kAll);
}

TEST(SendPacer, AFastLineThatPausesAndAnIdleOneAreNotPaced) {
  FakeClock clock;
  SendPacer pacer(clock);
  Feed(pacer, clock, 100000, 25);  // a caller taking megabytes a second
  pacer.Refused();
  clock.Advance(2000);  // who then stops reading for two seconds
  pacer.Took(256);
  EXPECT_FALSE(pacer.Paced());

  Feed(pacer, clock, 40, 50);
  ASSERT_TRUE(pacer.Paced());
  clock.Advance(SendPacer::kIdleMs);  // the door sent nothing for a second
  EXPECT_EQ(pacer.Allowance(), kAll);
  EXPECT_FALSE(pacer.Paced());
}

}  // namespace
}  // namespace vek::test
