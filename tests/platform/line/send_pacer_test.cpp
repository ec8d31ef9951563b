// The pacing of sends to a slow line, on the fake clock.
#include "platform/line/send_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

namespace vek::test {
namespace {

// A door that always has more to send, looking every 55 ms at a queue a
// caller drains at `rate` bytes a second, for `seconds`; the fewest bytes
// the caller found waiting after the first second (0: it waited for the door).
size_t QueueAfter(QueueLimit& limit, FakeClock& clock, size_t rate, int seconds, size_t& queue) {
  size_t fewest = SIZE_MAX;
  for (int t = 0; t < seconds * 1000; t += 55) {
    clock.Advance(55);
    size_t want = rate * 55 / 1000;
    if (t >= 1000) fewest = std::min(fewest, queue > want ? queue - want : 0);
    size_t drained = std::min(queue, want);
    queue -= drained;
    size_t room = limit.Room(queue);
    queue += room;
    limit.Sent(room);
  }
  return fewest;
}

TEST(QueueLimit, KeepsAboutASecondOfWhatTheCallerReadsAndNeverHoldsAFastOneUp) {
  for (size_t rate : {960, 3840, 9600, 115200}) {
    FakeClock clock;
    QueueLimit limit(clock);
    size_t queue = 0;
    EXPECT_GT(QueueAfter(limit, clock, rate, 10, queue), 0u) << rate;  // never waits
    EXPECT_LE(queue, rate * 12 / 10 + QueueLimit::kMinBytes) << rate;  // about a second
  }
  // A caller faster than any limit: the queue runs empty, the limit doubles to its most.
  FakeClock clock;
  QueueLimit limit(clock);
  size_t queue = 0;
  QueueAfter(limit, clock, 100 * 1000 * 1000, 5, queue);
  EXPECT_EQ(limit.Limit(), QueueLimit::kMaxBytes);
  // A caller who stops reading: nothing more goes below.
  size_t before = queue;
  QueueAfter(limit, clock, 0, 5, queue);
  EXPECT_EQ(queue, before);
}

}  // namespace
}  // namespace vek::test
