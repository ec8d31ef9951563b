// The model of one game: 72 well sites on 16 property lots, the two sides'
// money and well counts, the hidden oil, and the money rule of every action.
// No screen output and no input here; the turns call these operations in
// their own order and show the messages.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/random.h"

namespace vek {

constexpr int kSiteCount = 72;
constexpr int kLotCount = 16;
constexpr int kCaller = 1;    // side 1
constexpr int kComputer = 2;  // side 2

// Money constants, whole dollars.
constexpr int32_t kStartingMoney = 25000;
constexpr int32_t kPricePerSite = 1000;
constexpr int32_t kLeastCashToBuy = 2000;
constexpr int32_t kWellCost = 2000;
constexpr int32_t kDeeperCost = 1000;
constexpr int32_t kOilRigCost = 1000;
constexpr int32_t kCapCost = 500;
constexpr int kMaxDepth = 3;
constexpr int kSmallLotMaxSize = 5;

// Oil bonus and income by depth 1..3 (index 0 unused).
constexpr std::array<int32_t, 4> kOilBonus{0, 1500, 2500, 4000};
constexpr std::array<int16_t, 4> kDepthIncome{0, 1000, 1500, 2000};

struct WellSite {
  bool Producing = false;
  std::array<bool, 4> Oil{};  // by depth 1..3, index 0 unused
  bool Drilled = false;
  int16_t Income = 0;
  uint8_t Column = 0;
  uint8_t Row = 0;
  uint8_t Next = 0;      // neighbours inside the lot, cyclic
  uint8_t Previous = 0;
  uint8_t Lot = 0;
};

struct PropertyLot {
  uint8_t Size = 0;
  uint8_t DrilledCount = 0;
  uint8_t Owner = 0;  // 0 nobody, 1 the caller, 2 the computer
  uint8_t LabelColumn = 0;
  uint8_t LabelRow = 0;
  int16_t Price = 0;
  uint8_t TagColumn = 0;
  uint8_t TagRow = 0;
};

struct PlayerState {
  std::string Name;                        // at most 15 characters
  std::array<bool, kLotCount + 1> OwnsProperty{};  // by lot 1..16
  uint8_t TotalWells = 0;
  uint8_t WellsDrilled = 0;
  uint8_t NumGushers = 0;
  uint8_t CappedWells = 0;
  int32_t Money = 0;
};

// Arrays are indexed by number: sites 1..72, lots 1..16, sides 1..2;
// index 0 is never used.
struct GameState {
  std::array<WellSite, kSiteCount + 1> Sites{};
  std::array<PropertyLot, kLotCount + 1> Lots{};
  std::array<uint8_t, kLotCount + 1> FirstSite{};
  std::array<PlayerState, 3> Players{};
  bool GameOver = false;
  bool TurnDone = false;

  WellSite& Site(int n) { return Sites[n]; }
  const WellSite& Site(int n) const { return Sites[n]; }
  PropertyLot& Lot(int n) { return Lots[n]; }
  const PropertyLot& Lot(int n) const { return Lots[n]; }
  PlayerState& Player(int side) { return Players[side]; }
  const PlayerState& Player(int side) const { return Players[side]; }
};

// Draws the oil, loads the board, clears ownership and counts, and gives
// both sides their starting money. Names are kept.
void NewGame(GameState& state, Random& random);

int AvailableWells(const GameState& state, int side);
int LotsWithWellsLeft(const GameState& state, int side);
int FirstLotWithWellsLeft(const GameState& state, int side);  // 0 when none
int FirstUndrilledSite(const GameState& state, int lot);      // 0 when none
bool AnyUnownedLot(const GameState& state);
// "SMALL": an unowned lot of 5 sites or fewer; any other kind: any unowned lot.
bool LotAvailable(const GameState& state, std::string_view kind);
bool AnyUndrilledSite(const GameState& state);

void BuyLot(GameState& state, int side, int lot);
void StartWell(GameState& state, int side, int site);
bool OilAt(const GameState& state, int site, int depth);
void DrillDeeper(GameState& state, int side);
// Striking oil is two money steps that the turns show as two messages:
// the rig is paid first, then the bonus comes with the well's production.
void PayOilRig(GameState& state, int side);
void CollectOilBonus(GameState& state, int side, int site, int depth);
void StrikeOil(GameState& state, int side, int site, int depth);
void CapWell(GameState& state, int side);
int32_t TurnIncome(const GameState& state, int side);

std::string ObstacleName(Random& random);
bool MustConcede(const GameState& state);
int Winner(const GameState& state);

}  // namespace vek
