#include "voibbs/night_state.h"

#include <gtest/gtest.h>

#include "platform/files/files.h"
#include "support/temp_dir.h"

namespace vek {
namespace {

class NightStateTest : public test::TempDirTest {
 protected:
  NightStateTest() : TempDirTest("night_state_") {}

  // A stored message from `sender` naming `archive`, its file here or not.
  WaitingLeagueMessage Message(const std::string& file, const std::string& sender,
                               const std::string& archive, bool here = true) {
    EXPECT_EQ(ReplaceFile(Path(file), "message"), 0);
    return {Path(file), archive, sender, here};
  }

  static DateTime At(int day, int hour, int minute = 30) { return {2026, 7, day, hour, minute}; }

  LeagueConfig Node() {
    LeagueConfig config;
    config.OwnAddress = "1:100/2";
    config.HubAddress = "1:100/1";
    return config;
  }
};

TEST_F(NightStateTest, RecordSurvivesItsText) {
  NightState state;
  state.open = true;
  state.opened_at = MinutesOf(At(12, 1));
  state.opened_text = StampText(At(12, 1));
  state.leftovers = {{"3.msg", 77}};
  state.taken = {{true, "1:100/1", "NODE 2.VO", "07/12/26 01:31"}};
  state.records = {{"hub", "07/12/26 01:31", 0}, {"3", "", 4}};
  const NightState back = DecodeNightState(EncodeNightState(state));
  EXPECT_TRUE(back.open);
  EXPECT_EQ(back.opened_at, state.opened_at);
  EXPECT_EQ(back.leftovers, state.leftovers);
  ASSERT_EQ(back.taken.size(), 1u);
  EXPECT_EQ(back.taken[0].archive, "NODE 2.VO");
  EXPECT_EQ(back.taken[0].when, "07/12/26 01:31");
  ASSERT_EQ(back.records.size(), 2u);
  EXPECT_EQ(back.records[1].missed, 4);
  EXPECT_EQ(back.records[1].last, "");
  // Lines it does not know, or cut short, are passed over.
  EXPECT_FALSE(DecodeNightState("night x\nleft\ntook 1\nwhat now\n").open);
  EXPECT_EQ(StampText(At(12, 1)), "07/12/26 01:30");
  EXPECT_EQ(MinutesOf({1970, 1, 2, 0, 1}), 1441);
}

TEST_F(NightStateTest, ALinkPlantedAtTheRecordIsReplacedAndItsTargetKept) {
  ASSERT_EQ(ReplaceFile(Path("victim"), "keep me"), 0);
  std::filesystem::create_symlink(Path("victim"), Path(kNightStateName));
  NightState state;
  OpenNight(state, At(12, 1), {});
  ASSERT_EQ(WriteNightState(dir_.string(), state), 0);
  std::string victim;
  ASSERT_EQ(ReadWholeFile(Path("victim"), victim), 0);
  EXPECT_EQ(victim, "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(Path(kNightStateName)));
  EXPECT_TRUE(ReadNightState(dir_.string()).open);
}

TEST_F(NightStateTest, NodeNightTellsTonightsMailFromEarlierNights) {
  NightState state;
  const WaitingLeagueMessage old = Message("3.msg", "1:100/1", "NODE2.VO");
  OpenNight(state, At(13, 1), {old});
  // What waited when DAILY opened the night is an earlier night's.
  auto tonight = TonightFor(state, Node(), {}, {old});
  ASSERT_EQ(tonight.size(), 1u);
  EXPECT_EQ(tonight[0].mail, TonightMail::kMissing);
  EXPECT_EQ(tonight[0].archive, "*.VO");
  // A message from another sender is no one's tonight; the hub's new one is.
  const WaitingLeagueMessage stray = Message("4.msg", "1:100/9", "11009.VO");
  const WaitingLeagueMessage without_file = Message("5.msg", "1:100/1", "NODE2.VO", false);
  EXPECT_EQ(TonightFor(state, Node(), {}, {old, stray, without_file})[0].mail,
            TonightMail::kMissing);
  const WaitingLeagueMessage fresh = Message("6.msg", "1:100/1", "NODE2.VO");
  EXPECT_EQ(TonightFor(state, Node(), {}, {old, stray, fresh})[0].mail, TonightMail::kCome);

  // DAILY again (a run killed, run again) keeps the night; INCOMING took
  // both, the new one counted as tonight's.
  RecordTake(state, MarkOf(old.message_path), "NODE2.VO", "1:100/1", At(13, 1, 40));
  EXPECT_EQ(TonightFor(state, Node(), {}, {})[0].mail, TonightMail::kMissing);
  OpenNight(state, At(13, 2), {fresh});
  RecordTake(state, MarkOf(fresh.message_path), "NODE2.VO", "1:100/1", At(13, 2, 5));
  EXPECT_EQ(TonightFor(state, Node(), {}, {})[0].mail, TonightMail::kTaken);
  CloseNodeNight(state);
  EXPECT_FALSE(state.open);
  EXPECT_EQ(state.Record("hub").last, "07/13/26 02:05");
  EXPECT_EQ(state.Record("hub").missed, 0);
  CloseNodeNight(state);  // INCOMING again: no night of its own
  EXPECT_EQ(state.Record("hub").missed, 0);
  OpenNight(state, At(14, 1), {});
  CloseNodeNight(state);  // a night without the hub's file
  EXPECT_EQ(state.Record("hub").missed, 1);

  // A night left open (DAILY, then nothing) for 20 hours is over: the next
  // DAILY opens a new one.
  OpenNight(state, At(15, 1), {});
  OpenNight(state, At(15, 20, 59), {fresh});
  EXPECT_TRUE(state.leftovers.empty());
  OpenNight(state, At(15, 21), {fresh});
  EXPECT_EQ(state.leftovers.size(), 1u);
}

TEST_F(NightStateTest, HostCountsTheNightsEachBbsSentNothing) {
  LeagueConfig host;
  host.OwnAddress = host.HubAddress = "1:100/1";
  const std::vector<RouteLine> routes = {{"1:100/2", "NODE2", true, 1, ""},
                                         {"1:100/3", "NODE3", false, 2, ""}};
  const std::vector<HostBbs> bbss = {{1, "1:100/1", true, true},
                                     {2, "1:100/2", false, false},
                                     {3, "1:100/3", false, false},
                                     {4, "", false, false}};
  NightState state;
  const WaitingLeagueMessage two = Message("7.msg", "1:100/2", "11002.VO");
  auto tonight = TonightFor(state, host, routes, {two});
  ASSERT_EQ(tonight.size(), 2u);
  EXPECT_EQ(tonight[0].mail, TonightMail::kCome);
  EXPECT_EQ(tonight[1].mail, TonightMail::kMissing);
  EXPECT_EQ(tonight[1].archive, "11003.VO");
  // DAILYHOST took node 2's (a run killed after that knows it).
  RecordTake(state, MarkOf(two.message_path), "11002.VO", "1:100/2", At(12, 1, 31));
  EXPECT_EQ(TonightFor(state, host, routes, {})[0].mail, TonightMail::kTaken);

  OpenHostNight(state, At(12, 1));
  std::vector<int> missing = CloseHostNight(state, bbss, {}, At(12, 1, 32));
  EXPECT_TRUE(missing.empty());
  EXPECT_EQ(state.Record("1").last, "07/12/26 01:32");
  EXPECT_EQ(state.Record("2").last, "07/12/26 01:31");
  EXPECT_EQ(state.Record("3").missed, 1);
  EXPECT_TRUE(state.taken.empty());
  // DAILYHOST again, with no DAILY before it and nothing taken, counts no
  // night; nor does the whole part run again (DAILY too) after a kill that
  // came once DAILYHOST had ended, and its wait counts what that night took.
  EXPECT_TRUE(CloseHostNight(state, bbss, {}, At(12, 1, 40)).empty());
  EXPECT_EQ(TonightFor(state, host, routes, {}, At(12, 2))[0].mail, TonightMail::kTaken);
  EXPECT_EQ(TonightFor(state, host, routes, {}, At(12, 2))[1].mail, TonightMail::kMissing);
  EXPECT_EQ(TonightFor(state, host, routes, {}, At(13, 1))[0].mail, TonightMail::kMissing);
  EXPECT_EQ(TonightFor(state, host, routes, {})[0].mail, TonightMail::kMissing);
  OpenHostNight(state, At(12, 2));
  EXPECT_TRUE(CloseHostNight(state, bbss, {}, At(12, 2, 1)).empty());
  EXPECT_EQ(state.Record("3").missed, 1);
  EXPECT_EQ(DecodeNightState(EncodeNightState(state)).closed_taken.size(), 1u);
  for (int day : {13, 14}) {
    OpenHostNight(state, At(day, 1));
    missing = CloseHostNight(state, bbss, {}, At(day, 1, 30));
  }
  EXPECT_EQ(missing, (std::vector<int>{3, 4}));  // three nights and more
  EXPECT_EQ(state.Record("2").missed, 2);
  EXPECT_EQ(state.Record("3").missed, 3);
  EXPECT_EQ(state.Record("2").last, "07/12/26 01:31");

  // A DAILYHOST that took node 2's file and then failed, not run again for
  // a day: the next DAILY opens a night of its own, that take no longer
  // tonight's, though still node 2's last file.
  OpenHostNight(state, At(15, 1));
  RecordTake(state, MarkOf(two.message_path), "11002.VO", "1:100/2", At(15, 1, 31));
  OpenHostNight(state, At(15, 20, 59));
  EXPECT_EQ(TonightFor(state, host, routes, {})[0].mail, TonightMail::kTaken);
  OpenHostNight(state, At(16, 1));
  EXPECT_EQ(TonightFor(state, host, routes, {})[0].mail, TonightMail::kMissing);
  CloseHostNight(state, bbss, {}, At(16, 1, 30));
  EXPECT_EQ(state.Record("2").last, "07/15/26 01:31");
}

}  // namespace
}  // namespace vek
