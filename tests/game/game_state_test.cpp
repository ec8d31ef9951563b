/*
 * Checks the oil game's rules without any screen: NewGame fills a GameState, the operations buy
 * lots and drill, and money, counters, sites and lots are compared with expected values. Chance is
 * handed in from outside, either as scripted draws or from a fixed seed, which makes the runs
 * repeatable. Small tests pin single rules with exact sums. The random games then mix the same
 * operations in long sequences and hold each one against a copy of the state taken just before it.
 */
#include "game/game_state.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "game/random.h"
#include "support/game_fakes.h"

namespace vek {
namespace {

using test::ScriptedRandom;

// The names go in before NewGame, which resets the rest of the state but leaves them alone.
GameState FreshGame() {
  GameState state;
  state.Player(kCaller).Name = "Anna";
  state.Player(kComputer).Name = "Vek";
  ScriptedRandom random;  // no oil anywhere
  NewGame(state, random);
  return state;
}

TEST(GameStateTest, NewGameClearsEverythingAndKeepsNames) {
  GameState state;
  state.Player(kCaller).Name = "Anna";
  state.Player(kComputer).Name = "Vek";
  state.Player(kCaller).Money = -5;
  state.Player(kCaller).NumGushers = 7;
  state.Site(3).Drilled = true;
  state.Lot(3).Owner = 2;
  ScriptedRandom random;
  NewGame(state, random);
  // One draw for each of three depths at each of the 72 sites, 216 in all. A draw more or less in
  // NewGame would change the field that a given seed produces.
  EXPECT_EQ(random.Draws(), 3 * kSiteCount);
  for (int site = 1; site <= kSiteCount; ++site) {
    EXPECT_FALSE(state.Site(site).Drilled);
    EXPECT_FALSE(state.Site(site).Producing);
    EXPECT_EQ(state.Site(site).Income, 0);
  }
  for (int lot = 1; lot <= kLotCount; ++lot) {
    EXPECT_EQ(state.Lot(lot).Owner, 0);
    EXPECT_EQ(state.Lot(lot).DrilledCount, 0);
  }
  for (int side : {kCaller, kComputer}) {
    const PlayerState& p = state.Player(side);
    EXPECT_EQ(p.Money, 25000);
    EXPECT_EQ(p.TotalWells + p.WellsDrilled + p.NumGushers + p.CappedWells, 0);
    for (bool owns : p.OwnsProperty) EXPECT_FALSE(owns);
  }
  EXPECT_EQ(state.Player(kCaller).Name, "Anna");
  EXPECT_EQ(state.Player(kComputer).Name, "Vek");
}

TEST(GameStateTest, BoardTable) {
  GameState state = FreshGame();
  // Entry 0 is a filler because lots count from 1. The sizes add up to 72, so the walk below,
  // carrying the first site from lot to lot, must end at 73.
  const std::array<int, 17> sizes{0, 4, 2, 4, 4, 5, 3, 3, 5, 5, 5, 4, 5, 4, 5, 8, 6};
  int site = 1;
  for (int lot = 1; lot <= kLotCount; ++lot) {
    const PropertyLot& l = state.Lot(lot);
    EXPECT_EQ(l.Size, sizes[lot]) << lot;
    EXPECT_EQ(l.Price, 1000 * sizes[lot]) << lot;
    EXPECT_EQ(state.FirstSite[lot], site) << lot;
    const int last = site + l.Size - 1;
    // Next and Previous form a closed ring inside each lot. Lot 2 holds sites 5 and 6, so 5 leads
    // to 6 and 6 leads back to 5.
    for (int s = site; s <= last; ++s) {
      EXPECT_EQ(state.Site(s).Lot, lot) << s;
      EXPECT_EQ(state.Site(s).Next, s == last ? site : s + 1) << s;
      EXPECT_EQ(state.Site(s).Previous, s == site ? last : s - 1) << s;
    }
    site = last + 1;
  }
  EXPECT_EQ(site, kSiteCount + 1);
  // A few positions from the table: first and last sites, labels, tags.
  EXPECT_EQ(state.Site(1).Column, 4);
  EXPECT_EQ(state.Site(1).Row, 2);
  EXPECT_EQ(state.Site(59).Column, 45);
  EXPECT_EQ(state.Site(59).Row, 14);
  EXPECT_EQ(state.Site(72).Column, 77);
  EXPECT_EQ(state.Site(72).Row, 15);
  EXPECT_EQ(state.Lot(9).LabelColumn, 46);
  EXPECT_EQ(state.Lot(9).TagColumn, 42);
  EXPECT_EQ(state.Lot(15).TagColumn, 50);
  EXPECT_EQ(state.Lot(15).TagRow, 15);
  EXPECT_EQ(state.Lot(12).LabelRow, 14);
}

TEST(GameStateTest, OilDrawThresholds) {
  GameState state;
  ScriptedRandom random;
  // Draws are taken site by site, depths 1 to 3 within each. Site 1 gets 10, 15 and 20, the
  // highest values that still mean oil at those depths; site 2 gets one more each time and is dry
  // throughout.
  random.Push({10, 15, 20, 11, 16, 21, 0, 99, 0});
  NewGame(state, random);
  EXPECT_TRUE(OilAt(state, 1, 1));
  EXPECT_TRUE(OilAt(state, 1, 2));
  EXPECT_TRUE(OilAt(state, 1, 3));
  EXPECT_FALSE(OilAt(state, 2, 1));
  EXPECT_FALSE(OilAt(state, 2, 2));
  EXPECT_FALSE(OilAt(state, 2, 3));
  EXPECT_TRUE(OilAt(state, 3, 1));
  EXPECT_FALSE(OilAt(state, 3, 2));
  EXPECT_TRUE(OilAt(state, 3, 3));
}

TEST(GameStateTest, LotQueries) {
  GameState state = FreshGame();
  EXPECT_TRUE(LotAvailable(state, "SMALL"));
  EXPECT_TRUE(AnyUnownedLot(state));
  // Even lots go to side 1, odd ones to side 2. With lot 15 the caller spends $37,000 out of
  // $25,000 and still gets every lot, so BuyLot does not refuse for lack of money; its callers
  // check the price.
  for (int lot = 1; lot <= 14; ++lot) BuyLot(state, lot % 2 + 1, lot);
  EXPECT_FALSE(LotAvailable(state, "SMALL"));
  EXPECT_TRUE(LotAvailable(state, "LARGE"));
  BuyLot(state, kCaller, 15);
  BuyLot(state, kComputer, 16);
  EXPECT_FALSE(LotAvailable(state, "LARGE"));
  EXPECT_FALSE(AnyUnownedLot(state));

  // The caller owns lots 2, 4, ..., 14 and 15.
  EXPECT_EQ(LotsWithWellsLeft(state, kCaller), 8);
  EXPECT_EQ(FirstLotWithWellsLeft(state, kCaller), 2);
  StartWell(state, kCaller, 5);
  StartWell(state, kCaller, 6);
  EXPECT_EQ(LotsWithWellsLeft(state, kCaller), 7);
  EXPECT_EQ(FirstLotWithWellsLeft(state, kCaller), 4);
  StartWell(state, kCaller, 11);
  // Lot 4 starts at site 11, now drilled, so 12 is next. Zero means that no site is left, as in
  // lot 2, whose sites 5 and 6 are both drilled.
  EXPECT_EQ(FirstUndrilledSite(state, 4), 12);
  EXPECT_EQ(FirstUndrilledSite(state, 2), 0);
}

TEST(GameStateTest, AnyUndrilledSiteWhoeverOwnsIt) {
  GameState state = FreshGame();
  for (int site = 1; site < kSiteCount; ++site) state.Site(site).Drilled = true;
  EXPECT_TRUE(AnyUndrilledSite(state));  // site 72, on an unowned lot
  state.Site(kSiteCount).Drilled = true;
  EXPECT_FALSE(AnyUndrilledSite(state));
}

TEST(GameStateTest, WellCosts) {
  GameState state = FreshGame();
  BuyLot(state, kCaller, 15);
  EXPECT_EQ(state.Player(kCaller).Money, 17000);
  EXPECT_EQ(AvailableWells(state, kCaller), 8);

  // Strike at depth 3: -2000 well, -2000 deeper, then -1000 rig +4000 bonus.
  StartWell(state, kCaller, 59);
  DrillDeeper(state, kCaller);
  DrillDeeper(state, kCaller);
  const int32_t before = state.Player(kCaller).Money;
  StrikeOil(state, kCaller, 59, 3);
  EXPECT_EQ(state.Player(kCaller).Money - before, 3000);
  EXPECT_EQ(state.Player(kCaller).Money, 17000 - 4000 + 3000);
  EXPECT_EQ(state.Site(59).Income, 2000);
  EXPECT_TRUE(state.Site(59).Producing);
  EXPECT_EQ(state.Player(kCaller).NumGushers, 1);
  EXPECT_EQ(TurnIncome(state, kCaller), 2000);

  // Dry at all three levels: $4,500 and one capped well.
  const int32_t start = state.Player(kCaller).Money;
  // Starting costs 2,000, the two deeper levels 1,000 each and capping 500. CapWell is given no
  // site, because StartWell has already marked it as drilled.
  StartWell(state, kCaller, 60);
  DrillDeeper(state, kCaller);
  DrillDeeper(state, kCaller);
  CapWell(state, kCaller);
  EXPECT_EQ(start - state.Player(kCaller).Money, 4500);
  EXPECT_EQ(state.Player(kCaller).CappedWells, 1);
  EXPECT_EQ(state.Player(kCaller).WellsDrilled, 2);
  EXPECT_EQ(state.Lot(15).DrilledCount, 2);
  EXPECT_EQ(AvailableWells(state, kCaller), 6);
}

TEST(GameStateTest, TurnIncomeCountsOnlyOwnProducingSites) {
  GameState state = FreshGame();
  BuyLot(state, kCaller, 1);
  BuyLot(state, kComputer, 2);
  // Depth 1 brings 1,000 a turn and depth 2 brings 1,500, hence 2,500. Site 3 is drilled but
  // capped and adds nothing.
  StartWell(state, kCaller, 1);
  StrikeOil(state, kCaller, 1, 1);
  StartWell(state, kCaller, 2);
  StrikeOil(state, kCaller, 2, 2);
  StartWell(state, kCaller, 3);
  CapWell(state, kCaller);
  EXPECT_EQ(TurnIncome(state, kCaller), 2500);
  EXPECT_EQ(TurnIncome(state, kComputer), 0);
  StartWell(state, kComputer, 5);
  StrikeOil(state, kComputer, 5, 1);
  EXPECT_EQ(TurnIncome(state, kComputer), 1000);
  EXPECT_EQ(TurnIncome(state, kCaller), 2500);
}

TEST(GameStateTest, WinnerAndConcession) {
  struct Case {
    int32_t caller, computer;
    int winner;
  };
  // Equal money goes to the caller, even at zero or below; the computer has to be ahead, as with
  // 101 against 100.
  for (const Case& c : {Case{25000, 25000, kCaller}, Case{0, 0, kCaller}, Case{100, 0, kCaller},
                        Case{-500, 0, kComputer}, Case{100, 101, kComputer},
                        Case{-3, -3, kCaller}}) {
    GameState state = FreshGame();
    state.Player(kCaller).Money = c.caller;
    state.Player(kComputer).Money = c.computer;
    EXPECT_EQ(Winner(state), c.winner) << c.caller << " " << c.computer;
  }
  GameState state = FreshGame();
  // Without a gusher, 3,000 keeps the caller in the game and 2,999 does not. One gusher lifts the
  // duty to concede even though no site produces here, so the counter decides, not the income.
  state.Player(kCaller).Money = 3000;
  EXPECT_FALSE(MustConcede(state));
  state.Player(kCaller).Money = 2999;
  EXPECT_TRUE(MustConcede(state));
  state.Player(kCaller).NumGushers = 1;
  EXPECT_FALSE(MustConcede(state));
}

TEST(GameStateTest, ObstacleNames) {
  ScriptedRandom random;
  random.Push({0, 1, 2});
  EXPECT_EQ(ObstacleName(random), "Water");
  EXPECT_EQ(ObstacleName(random), "Rock");
  EXPECT_EQ(ObstacleName(random), "Steam");
}

// Checks one operation's effect against the previous state: the stated money
// change on the acting side only, counters never falling, sites and lots
// moving one way, and the lot counts agreeing with the sites.
void CheckStep(const GameState& before, const GameState& after, int side, int32_t money_change) {
  for (int s : {kCaller, kComputer}) {
    const PlayerState& b = before.Player(s);
    const PlayerState& a = after.Player(s);
    // A failed ASSERT leaves only this function, so the code calling it has to test
    // HasFatalFailure to stop as well.
    ASSERT_EQ(a.Money - b.Money, s == side ? money_change : 0) << "side " << s;
    ASSERT_GE(a.TotalWells, b.TotalWells);
    ASSERT_GE(a.WellsDrilled, b.WellsDrilled);
    ASSERT_GE(a.NumGushers, b.NumGushers);
    ASSERT_GE(a.CappedWells, b.CappedWells);
    ASSERT_GE(AvailableWells(after, s), 0);
    for (int lot = 1; lot <= kLotCount; ++lot)
      if (b.OwnsProperty[lot]) { ASSERT_TRUE(a.OwnsProperty[lot]); }
  }
  for (int site = 1; site <= kSiteCount; ++site) {
    if (before.Site(site).Drilled) { ASSERT_TRUE(after.Site(site).Drilled); }
    if (before.Site(site).Producing) { ASSERT_TRUE(after.Site(site).Producing); }
    if (after.Site(site).Producing) { ASSERT_TRUE(after.Site(site).Drilled); }
  }
  for (int lot = 1; lot <= kLotCount; ++lot) {
    const PropertyLot& a = after.Lot(lot);
    if (before.Lot(lot).Owner != 0) { ASSERT_EQ(a.Owner, before.Lot(lot).Owner); }
    ASSERT_LE(a.DrilledCount, a.Size);
    // DrilledCount is stored apart from the Drilled flags. Counting the lot's sites afresh catches
    // an operation that updates only one of the two.
    int drilled = 0;
    for (int site = after.FirstSite[lot]; site < after.FirstSite[lot] + a.Size; ++site)
      drilled += after.Site(site).Drilled ? 1 : 0;
    ASSERT_EQ(drilled, a.DrilledCount);
    if (a.DrilledCount > 0) { ASSERT_NE(a.Owner, 0); }
  }
}

// Whole games of random legal moves by both sides, through the operations
// alone.
TEST(GameStateTest, RandomGamesKeepTheRules) {
  // The moves come from one fixed seed and the oil from the game number, so a failing game and
  // step can be reached again.
  std::mt19937 choose(7);
  auto pick = [&](int n) { return static_cast<int>(choose() % n); };
  for (int game = 0; game < 300; ++game) {
    GameState state;
    state.Player(kCaller).Name = "Anna";
    state.Player(kComputer).Name = "Vek";
    SeededRandom oil(static_cast<uint32_t>(game));
    NewGame(state, oil);
    // The step limit is needed because no turn income is paid here: once neither side can drill or
    // afford a lot, turns pass without change while undrilled sites remain.
    for (int step = 0; step < 400 && AnyUndrilledSite(state); ++step) {
      if (HasFatalFailure()) return;
      const int side = step % 2 + 1;
      // Money limits only the buying. Drilling asks for a free well alone, so a side may run into
      // debt.
      const bool can_drill = AvailableWells(state, side) > 0;
      std::vector<int> buyable;
      for (int lot = 1; lot <= kLotCount; ++lot)
        if (state.Lot(lot).Owner == 0 && state.Player(side).Money >= state.Lot(lot).Price)
          buyable.push_back(lot);
      if (!can_drill && buyable.empty()) continue;
      // The copy must be taken before op() changes the state. FAIL returns only from this lambda;
      // the check at the top of the next step is what ends the test.
      auto apply = [&](auto op, int32_t change) {
        const GameState before = state;
        op();
        CheckStep(before, state, side, change);
        if (::testing::Test::HasFatalFailure()) FAIL() << "game " << game << " step " << step;
      };
      // If nothing can be drilled, buyable has an entry, since the line above skipped the other
      // case, so pick never divides by zero.
      if (!can_drill || (!buyable.empty() && pick(3) == 0)) {
        const int lot = buyable[pick(static_cast<int>(buyable.size()))];
        apply([&] { BuyLot(state, side, lot); }, -state.Lot(lot).Price);
        ASSERT_EQ(state.Lot(lot).Owner, side);
        continue;
      }
      std::vector<int> sites;
      for (int site = 1; site <= kSiteCount; ++site)
        if (!state.Site(site).Drilled && state.Lot(state.Site(site).Lot).Owner == side)
          sites.push_back(site);
      ASSERT_FALSE(sites.empty());
      const int site = sites[pick(static_cast<int>(sites.size()))];
      apply([&] { StartWell(state, side, site); }, -2000);
      bool struck = false;
      for (int depth = 1; depth <= kMaxDepth; ++depth) {
        if (OilAt(state, site, depth)) {
          apply([&] { PayOilRig(state, side); }, -1000);
          apply([&] { CollectOilBonus(state, side, site, depth); }, kOilBonus[depth]);
          ASSERT_EQ(state.Site(site).Income, kDepthIncome[depth]);
          struck = true;
          break;
        }
        // A dry level ends the well at the greatest depth or on a coin toss. struck then stays
        // false and the well is capped below.
        if (depth == kMaxDepth || pick(2) == 0) break;
        apply([&] { DrillDeeper(state, side); }, -1000);
      }
      if (!struck) apply([&] { CapWell(state, side); }, -500);
      const PlayerState& p = state.Player(side);
      // Checked at the end of the turn, when each well started has become either a gusher or a
      // capped one.
      ASSERT_EQ(p.WellsDrilled, p.NumGushers + p.CappedWells);
    }
    const int winner = Winner(state);
    const int32_t caller = state.Player(kCaller).Money;
    const int32_t computer = state.Player(kComputer).Money;
    ASSERT_EQ(winner, computer > caller ? kComputer : kCaller);
  }
}

}  // namespace
}  // namespace vek

namespace vek {
namespace {

// Sessions starting in the same hundredth on different nodes draw different
// games; nodes 0 and 1 keep the time of day alone as their seed.
TEST(GameSeedTest, NodesOfTheSameMomentGetDifferentGames) {
  const int32_t moment = (23 * 3600 + 59 * 60 + 59) * 100 + 99;  // the day's last hundredth
  EXPECT_EQ(GameSeed(moment, 0), static_cast<uint32_t>(moment));
  EXPECT_EQ(GameSeed(moment, 1), static_cast<uint32_t>(moment));
  std::set<uint32_t> seeds;
  std::set<std::vector<int>> draws;
  // Node 0 is left out because it shares node 1's seed: 101 nodes would give only 100 seeds. The
  // draws are compared too, since different seeds alone do not prove different games.
  for (int node = 1; node <= 100; ++node) {
    seeds.insert(GameSeed(moment, node));
    SeededRandom chance(GameSeed(moment, node));
    std::vector<int> first;
    for (int i = 0; i < 8; ++i) first.push_back(chance.Uniform(72));
    draws.insert(first);
  }
  EXPECT_EQ(seeds.size(), 100u);
  EXPECT_EQ(draws.size(), 100u);
}

}  // namespace
}  // namespace vek
