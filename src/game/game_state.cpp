/*
 * Builds a game's board, hidden oil and money, then carries out each action as a small change to
 * the shared GameState. NewGame has to run first, because later calls read the lots, sites and
 * first-site table it fills. A well goes from BuyLot through StartWell, OilAt and DrillDeeper to
 * either an oil payout or CapWell, and TurnIncome adds up what producing wells earn. The actions
 * test neither cash nor ownership, so both must be settled before the call.
 */
#include "game/game_state.h"

namespace vek {
namespace {

struct Point {
  uint8_t column;
  uint8_t row;
};

// Entries past `size` stay zero and LoadBoard does not read them. A lot of more than 8 sites needs
// a longer array.
struct LotLayout {
  uint8_t size;
  Point label;
  Point tag;
  std::array<Point, 8> sites;  // the first `size` are used, in site order
};

// The fixed board: lots 1..16 with their sites numbered on from lot 1.
constexpr std::array<LotLayout, kLotCount> kBoard{{
    {4, {11, 4}, {8, 5}, {{{4, 2}, {8, 5}, {13, 3}, {18, 5}}}},
    {2, {26, 4}, {23, 5}, {{{22, 3}, {25, 4}}}},
    {4, {39, 4}, {36, 5}, {{{33, 4}, {35, 5}, {38, 3}, {44, 4}}}},
    {4, {53, 4}, {50, 5}, {{{49, 2}, {50, 4}, {55, 5}, {56, 3}}}},
    {5, {70, 4}, {67, 5}, {{{61, 4}, {63, 2}, {70, 2}, {74, 5}, {77, 3}}}},
    {3, {8, 8}, {5, 9}, {{{6, 8}, {8, 7}, {13, 9}}}},
    {3, {19, 8}, {16, 9}, {{{18, 10}, {20, 7}, {23, 10}}}},
    {5, {32, 8}, {29, 9}, {{{26, 9}, {31, 10}, {33, 7}, {36, 9}, {38, 7}}}},
    {5, {46, 8}, {42, 9}, {{{41, 10}, {42, 8}, {44, 7}, {45, 9}, {50, 10}}}},
    {5, {59, 8}, {57, 9}, {{{54, 7}, {56, 9}, {59, 10}, {63, 7}, {64, 9}}}},
    {4, {73, 8}, {70, 9}, {{{70, 8}, {71, 10}, {75, 9}, {76, 7}}}},
    {5, {8, 14}, {6, 15}, {{{5, 15}, {6, 12}, {11, 12}, {12, 14}, {15, 13}}}},
    {4, {22, 14}, {20, 15}, {{{20, 14}, {21, 13}, {24, 12}, {27, 14}}}},
    {5, {36, 14}, {34, 15}, {{{32, 15}, {34, 13}, {36, 12}, {38, 13}, {42, 15}}}},
    {8, {52, 14}, {50, 15},
     {{{45, 14}, {46, 12}, {46, 15}, {50, 13}, {55, 15}, {56, 13}, {58, 12}, {61, 15}}}},
    {6, {71, 14}, {68, 15}, {{{64, 13}, {65, 15}, {70, 15}, {73, 12}, {75, 13}, {77, 15}}}},
}};

// Chance in 100 (draw 0..99 at or below the value) of oil at depth 1..3.
constexpr std::array<int, 4> kOilThreshold{0, 10, 15, 20};

// One running site number crosses all lots: lot 1 gets sites 1 to 4, lot 2 sites 5 and 6, lot 3
// sites 7 to 10. The sizes in kBoard must therefore add up to kSiteCount.
void LoadBoard(GameState& state) {
  int site = 1;
  for (int lot = 1; lot <= kLotCount; ++lot) {
    const LotLayout& layout = kBoard[lot - 1];
    PropertyLot& p = state.Lot(lot);
    p.Size = layout.size;
    p.DrilledCount = 0;
    p.Owner = 0;
    p.LabelColumn = layout.label.column;
    p.LabelRow = layout.label.row;
    p.Price = static_cast<int16_t>(kPricePerSite * layout.size);
    p.TagColumn = layout.tag.column;
    p.TagRow = layout.tag.row;
    state.FirstSite[lot] = static_cast<uint8_t>(site);
    const int first = site;
    const int last = site + layout.size - 1;
    for (int i = 0; i < layout.size; ++i, ++site) {
      WellSite& s = state.Site(site);
      s.Column = layout.sites[i].column;
      s.Row = layout.sites[i].row;
      s.Lot = static_cast<uint8_t>(lot);
      // The lot's sites form a ring: in lot 2, site 5 leads to 6 and site 6 wraps back to 5.
      s.Next = static_cast<uint8_t>(site == last ? first : site + 1);
      s.Previous = static_cast<uint8_t>(site == first ? last : site - 1);
    }
  }
}

}  // namespace

void NewGame(GameState& state, Random& random) {
  for (int site = 1; site <= kSiteCount; ++site) {
    WellSite& s = state.Site(site);
    // Each depth is drawn on its own, so a site may be dry at depth 1 and hold oil at depth 3. The
    // comparison is inclusive: draws 0 to 10, eleven in a hundred, give oil at depth 1.
    for (int depth = 1; depth <= kMaxDepth; ++depth)
      s.Oil[depth] = random.Uniform(100) <= kOilThreshold[depth];
    s.Producing = false;
    s.Drilled = false;
    s.Income = 0;
  }
  // Clears the owner stored in each lot; the loop below clears the matching OwnsProperty flags, so
  // the two records start in step.
  LoadBoard(state);
  for (int side = kCaller; side <= kComputer; ++side) {
    PlayerState& p = state.Player(side);
    p.Money = kStartingMoney;
    p.OwnsProperty.fill(false);
    p.TotalWells = 0;
    p.WellsDrilled = 0;
    p.NumGushers = 0;
    p.CappedWells = 0;
  }
  state.GameOver = false;
  state.TurnDone = false;
}

int AvailableWells(const GameState& state, int side) {
  const PlayerState& p = state.Player(side);
  return static_cast<int>(p.TotalWells) - static_cast<int>(p.WellsDrilled);
}

namespace {
bool HasWellsLeft(const PropertyLot& lot) { return lot.DrilledCount < lot.Size; }
}  // namespace

int LotsWithWellsLeft(const GameState& state, int side) {
  int count = 0;
  for (int lot = 1; lot <= kLotCount; ++lot)
    if (state.Lot(lot).Owner == side && HasWellsLeft(state.Lot(lot))) ++count;
  return count;
}

int FirstLotWithWellsLeft(const GameState& state, int side) {
  for (int lot = 1; lot <= kLotCount; ++lot)
    if (state.Lot(lot).Owner == side && HasWellsLeft(state.Lot(lot))) return lot;
  return 0;
}

// A lot's sites are numbered without gaps, so its first site and size give the whole range: lot 5
// starts at 15 and covers 15 to 19.
int FirstUndrilledSite(const GameState& state, int lot) {
  const int first = state.FirstSite[lot];
  for (int site = first; site < first + state.Lot(lot).Size; ++site)
    if (!state.Site(site).Drilled) return site;
  return 0;
}

bool AnyUnownedLot(const GameState& state) {
  for (int lot = 1; lot <= kLotCount; ++lot)
    if (state.Lot(lot).Owner == 0) return true;
  return false;
}

// The match is exact, so "small" counts as any other kind. Only lots 15 and 16 exceed the small
// size; when just those are unowned, "SMALL" gives false.
bool LotAvailable(const GameState& state, std::string_view kind) {
  if (kind != "SMALL") return AnyUnownedLot(state);
  for (int lot = 1; lot <= kLotCount; ++lot)
    if (state.Lot(lot).Owner == 0 && state.Lot(lot).Size <= kSmallLotMaxSize) return true;
  return false;
}

bool AnyUndrilledSite(const GameState& state) {
  for (int site = 1; site <= kSiteCount; ++site)
    if (!state.Site(site).Drilled) return true;
  return false;
}

// Ownership is written twice, in the side's flags and in the lot, and both must agree. A second
// purchase of the same lot would add its sites to TotalWells again.
void BuyLot(GameState& state, int side, int lot) {
  PlayerState& p = state.Player(side);
  PropertyLot& l = state.Lot(lot);
  p.Money -= l.Price;
  p.TotalWells = static_cast<uint8_t>(p.TotalWells + l.Size);
  p.OwnsProperty[lot] = true;
  l.Owner = static_cast<uint8_t>(side);
}

// `side` must own the site's lot: the well is counted against the side here and against the lot
// through s.Lot, and AvailableWells and HasWellsLeft each rely on one of these counts.
void StartWell(GameState& state, int side, int site) {
  PlayerState& p = state.Player(side);
  WellSite& s = state.Site(site);
  s.Drilled = true;
  p.Money -= kWellCost;
  p.WellsDrilled = static_cast<uint8_t>(p.WellsDrilled + 1);
  PropertyLot& l = state.Lot(s.Lot);
  l.DrilledCount = static_cast<uint8_t>(l.DrilledCount + 1);
}

bool OilAt(const GameState& state, int site, int depth) { return state.Site(site).Oil[depth]; }

void DrillDeeper(GameState& state, int side) { state.Player(side).Money -= kDeeperCost; }

void PayOilRig(GameState& state, int side) { state.Player(side).Money -= kOilRigCost; }

// `depth` indexes the tables and must be 1 to 3. At depth 2 the side gets 2500 at once and the
// site is set to earn 1500 in each TurnIncome.
void CollectOilBonus(GameState& state, int side, int site, int depth) {
  PlayerState& p = state.Player(side);
  WellSite& s = state.Site(site);
  p.Money += kOilBonus[depth];
  p.NumGushers = static_cast<uint8_t>(p.NumGushers + 1);
  s.Producing = true;
  s.Income = kDepthIncome[depth];
}

void StrikeOil(GameState& state, int side, int site, int depth) {
  PayOilRig(state, side);
  CollectOilBonus(state, side, site, depth);
}

// The site needs no change: StartWell has already marked it drilled, and it stays out of
// TurnIncome because Producing is still false.
void CapWell(GameState& state, int side) {
  PlayerState& p = state.Player(side);
  p.Money -= kCapCost;
  p.CappedWells = static_cast<uint8_t>(p.CappedWells + 1);
}

// Only adds up; crediting the sum to Money is left to the caller. The owner is looked up through
// the lot, as a site does not store one.
int32_t TurnIncome(const GameState& state, int side) {
  int32_t total = 0;
  for (int site = 1; site <= kSiteCount; ++site) {
    const WellSite& s = state.Site(site);
    if (s.Producing && state.Lot(s.Lot).Owner == side) total += s.Income;
  }
  return total;
}

std::string ObstacleName(Random& random) {
  static constexpr std::array<const char*, 3> kNames{"Water", "Rock", "Steam"};
  return kNames[random.Uniform(3)];
}

// Both conditions must hold: with 2999 and no gusher the caller concedes, with 2999 and one gusher
// play goes on.
bool MustConcede(const GameState& state) {
  const PlayerState& caller = state.Player(kCaller);
  return caller.Money < 3000 && caller.NumGushers == 0;
}

// The comparison is strict, so equal money makes the caller the winner.
int Winner(const GameState& state) {
  return state.Player(kComputer).Money > state.Player(kCaller).Money ? kComputer : kCaller;
}

}  // namespace vek
