// Node numbers taken by the nodes' locks in a scratch door directory: the
// lowest free one, a released number taken again, every number held, and a
// seat opened on a number its session holds already.
#include "platform/seat/node_lock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/seat/seat.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace vek::test {
namespace {

class NodeLockTest : public ::testing::Test {
 protected:
  InTempDir dir{"veknode"};
};

TEST_F(NodeLockTest, TheLowestFreeNumberIsTakenAndAReleasedOneComesBack) {
  std::vector<NodeLock> held;
  for (int expected = 1; expected <= 3; ++expected) {
    std::string why;
    held.push_back(NodeLock::TakeLowestFree(5, &why));
    ASSERT_TRUE(held.back().Held()) << why;
    EXPECT_EQ(held.back().Node(), expected);
  }
  held[1].Release();  // node 2's door ended (or was killed: the kernel drops the lock)
  NodeLock again = NodeLock::TakeLowestFree(5, nullptr);
  EXPECT_EQ(again.Node(), 2);
  EXPECT_EQ(NodeLock::TakeLowestFree(5, nullptr).Node(), 4);
}

TEST_F(NodeLockTest, EveryNumberHeldIsSaid) {
  NodeLock one = NodeLock::TakeLowestFree(2, nullptr);
  NodeLock two = NodeLock::TakeLowestFree(2, nullptr);
  std::string why;
  bool all_busy = false;
  NodeLock none = NodeLock::TakeLowestFree(2, &why, &all_busy);
  EXPECT_FALSE(none.Held());
  EXPECT_TRUE(all_busy);
  EXPECT_EQ(why, "all 2 nodes are in use");
}

TEST_F(NodeLockTest, ASeatOnItsSessionsNumberTakesNoSecondLockAndADropFileNodeKeepsItsOwn) {
  FakeClock clock;
  NodeLock mine = NodeLock::TakeLowestFree(9, nullptr);
  ASSERT_EQ(mine.Node(), 1);
  Seat::Options options;
  options.node = 1;
  options.node_held = true;
  Seat seat(clock, options);
  std::string why;
  EXPECT_TRUE(seat.Open(&why)) << why;

  // Another door given node 1 by its drop file gets no seat, as before.
  Seat::Options other_options;
  other_options.node = 1;
  Seat other(clock, other_options);
  EXPECT_FALSE(other.Open(&why));
  EXPECT_EQ(why, "node 1 runs already");
  // A node a drop-file door holds by its seat is passed over.
  Seat::Options third;
  third.node = 2;
  Seat by_drop_file(clock, third);
  ASSERT_TRUE(by_drop_file.Open(&why)) << why;
  EXPECT_EQ(NodeLock::TakeLowestFree(9, nullptr).Node(), 3);
}

}  // namespace
}  // namespace vek::test
