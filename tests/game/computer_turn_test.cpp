/*
 * Puts the computer player in chosen positions and checks whether it drills, buys, passes, gives
 * up or ends the program on an impossible state. Prepare sets up wells, gushers, lots for sale and
 * money, and scripted random draws then steer the lot it looks at or what a dry hole gives. The
 * tests call PlayComputerTurn, ComputerBuy or GetWell directly, without the game loop, and judge
 * the outcome by the game state, the text and the screen. Prepare clears the scripted draws, so a
 * test pushes its own afterwards.
 */
#include "game/computer_turn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process/program_end.h"
#include "support/game_fixture.h"

namespace vek {
namespace {

using test::GameFixture;

enum class Move { kDrill1, kDrill2, kBuySmall, kBuyAny, kBuy15, kBuy16, kPass, kGiveUp };

enum class Sale { kAll, kOnlyLarge, kNone };

class ComputerTurnTest : public ::testing::Test, public GameFixture {
 protected:
  // No game loop draws the field for these tests, so it is drawn here; the strike test reads its
  // cells.
  ComputerTurnTest() {
    GetGame().screen.DrawField();
    GetGame().screen.ShowStats();
  }
  PlayerState& Computer() { return state.Player(kComputer); }

  // The computer with `available` wells to drill on lot 16 (none: no lot),
  // `gushers` producing wells, and the given lots still for sale; the
  // caller holds the rest.
  void Prepare(int32_t money, int available, int gushers, Sale sale) {
    NewBoard();
    random.Clear();
    if (available > 0) {
      BuyLot(state, kComputer, 16);
      // Lot 16 holds sites 67 to 72, so this leaves the last `available` of them open: 3 starts 67
      // to 69, and 1 leaves only site 72.
      for (int site = 67; site < 67 + 6 - available; ++site) StartWell(state, kComputer, site);
    }
    for (int lot = 1; lot <= kLotCount; ++lot) {
      if (state.Lot(lot).Owner != 0) continue;
      const bool for_sale = sale == Sale::kAll || (sale == Sale::kOnlyLarge && lot >= 15);
      if (!for_sale) BuyLot(state, kCaller, lot);
    }
    // Written after the purchases, so that what BuyLot and StartWell do to these values does not
    // count. Only the gusher number is set; no site is made to produce.
    Computer().NumGushers = static_cast<uint8_t>(gushers);
    Computer().Money = money;
    Forget();
  }
};

// The rows sit on or beside the limits of the rules. With one open well the computer drills at
// 3001 but not at 3000; with three it drills a second at 9001. Without wells, 11000 still means a
// small lot and 11001 any lot. At 4000 it can do neither, and then one gusher makes it pass while
// none makes it give up.
TEST_F(ComputerTurnTest, DecisionRules) {
  struct Case {
    int32_t money;
    int available, gushers;
    Sale sale;
    Move move;
    int draw = 14;  // the first lot draw
  };
  const Case cases[] = {
      {25000, 0, 0, Sale::kAll, Move::kBuyAny},  // the first turn
      {9000, 3, 0, Sale::kAll, Move::kDrill1},
      {9001, 3, 0, Sale::kAll, Move::kDrill2},
      {9001, 1, 0, Sale::kAll, Move::kDrill1},
      {3001, 1, 0, Sale::kAll, Move::kDrill1},
      {3000, 1, 1, Sale::kAll, Move::kPass},
      {3000, 1, 0, Sale::kAll, Move::kGiveUp},
      {5000, 0, 0, Sale::kAll, Move::kBuySmall},
      {10000, 0, 0, Sale::kAll, Move::kBuySmall},
      {11000, 0, 0, Sale::kAll, Move::kBuySmall},
      {11001, 0, 0, Sale::kAll, Move::kBuyAny},
      {12000, 0, 0, Sale::kOnlyLarge, Move::kBuyAny},
      {4000, 0, 1, Sale::kAll, Move::kPass},
      {4000, 0, 0, Sale::kAll, Move::kGiveUp},
      {6000, 0, 0, Sale::kNone, Move::kPass},  // nothing left to buy
      {11000, 0, 3, Sale::kNone, Move::kPass},
      // Only lots 15 and 16 for sale with a small-lot budget: the computer
      // buys the one it can pay for, or passes.
      {7000, 0, 0, Sale::kOnlyLarge, Move::kBuy16},
      {5999, 0, 0, Sale::kOnlyLarge, Move::kPass},
      {11000, 0, 0, Sale::kOnlyLarge, Move::kBuy15, 0},
  };
  for (const Case& c : cases) {
    Prepare(c.money, c.available, c.gushers, c.sale);
    // Lot draws: index 14 is lot 15 (refused for a small lot) when all are
    // for sale, then index 6, lot 7.
    random.Push({c.draw, 6});
    // Prepare may already have bought lot 16 and started wells there, so the turn is judged by how
    // far these counts grow.
    const int drilled = Computer().WellsDrilled;
    const int total = Computer().TotalWells;
    PlayComputerTurn(GetGame());
    const std::string what = std::to_string(c.money) + "/" + std::to_string(c.available) + "/" +
                             std::to_string(c.gushers) + "/" + std::to_string(int(c.sale));
    const std::string text = Text();
    const int bought = Computer().TotalWells - total;
    switch (c.move) {
      case Move::kDrill1:
      case Move::kDrill2:
        EXPECT_EQ(Computer().WellsDrilled - drilled, c.move == Move::kDrill1 ? 1 : 2) << what;
        EXPECT_EQ(bought, 0) << what;
        break;
      case Move::kBuySmall:
        EXPECT_EQ(state.Lot(7).Owner, kComputer) << what;
        EXPECT_NE(text.find("Vek BoughtProperty 7"), std::string::npos) << what;
        break;
      case Move::kBuyAny:
        EXPECT_EQ(state.Lot(c.sale == Sale::kAll ? 15 : 16).Owner, kComputer) << what;
        break;
      case Move::kBuy15:
      case Move::kBuy16: {
        const int lot = c.move == Move::kBuy15 ? 15 : 16;
        EXPECT_EQ(state.Lot(lot).Owner, kComputer) << what;
        EXPECT_EQ(Computer().Money, c.money - state.Lot(lot).Price) << what;
        break;
      }
      case Move::kPass:
        EXPECT_NE(text.find("Vek Passes..."), std::string::npos) << what;
        EXPECT_EQ(Computer().Money, c.money) << what;
        break;
      case Move::kGiveUp:
        EXPECT_NE(text.find("YOU WIN!!!!"), std::string::npos) << what;
        EXPECT_NE(text.find("Vek gives up!"), std::string::npos) << what;
        EXPECT_EQ(Computer().Money, 0) << what;
        EXPECT_TRUE(state.GameOver) << what;
        EXPECT_EQ(Bells(), 4) << what;
        break;
    }
    if (c.move != Move::kGiveUp) {
      EXPECT_FALSE(state.GameOver) << what;
    }
    if (c.move != Move::kDrill1 && c.move != Move::kDrill2) {
      EXPECT_EQ(Computer().WellsDrilled, drilled) << what;
    }
    EXPECT_GE(Computer().Money, 0) << what;
  }
}

// The well costs $2000, each further depth $1000 and the cap $500, and the computer goes deeper
// while it holds $2000 or more. 4500 falls to 2500 and 1500, then 1000 after the cap. 5000 falls
// to 3000, 2000 and 1000, then 500, so exactly $2000 still goes deeper.
TEST_F(ComputerTurnTest, DrillingDeeperStopsBelowTwoThousand) {
  struct Case {
    int32_t money;
    int32_t left;
    int deeper;
  };
  for (const Case& c : {Case{3500, 1000, 0}, Case{4500, 1000, 1}, Case{5000, 500, 2}}) {
    Prepare(c.money, 1, 0, Sale::kAll);
    PlayComputerTurn(GetGame());
    const std::string text = Text();
    EXPECT_EQ(Computer().Money, c.left) << c.money;
    EXPECT_EQ(Computer().CappedWells, 1) << c.money;
    int deeper = 0;
    for (size_t p = text.find("Drilling deeper..."); p != std::string::npos;
         p = text.find("Drilling deeper...", p + 1))
      ++deeper;
    EXPECT_EQ(deeper, c.deeper) << c.money;
    EXPECT_EQ(text.find(" hit ") != std::string::npos, c.deeper > 0) << c.money;
    EXPECT_NE(text.find("$500 to cap this well"), std::string::npos);
  }
}

TEST_F(ComputerTurnTest, StrikeAtDepthThree) {
  // Site 72 is the only one Prepare leaves open, so the oil goes there. The two draws name what
  // dry depths 1 and 2 gave. The well, two deeper steps and the rig cost 5000, the bonus returns
  // 4000, and 9000 becomes 8000.
  Prepare(9000, 1, 0, Sale::kAll);
  state.Site(72).Oil[3] = true;
  random.Push({1, 0});  // Rock, then Water
  PlayComputerTurn(GetGame());
  const std::string text = Text();
  EXPECT_NE(text.find("Vek drills a well..."), std::string::npos);
  EXPECT_NE(text.find("Vek $2000"), std::string::npos);
  EXPECT_NE(text.find("Vek hit Rock!!"), std::string::npos);
  EXPECT_NE(text.find("Vek hit Water!!"), std::string::npos);
  EXPECT_NE(text.find("Vek was charged$1000 for an oil rig"), std::string::npos);
  EXPECT_NE(text.find("Vek got a bonus of$4000 for this gusher!!"), std::string::npos);
  EXPECT_EQ(text.find("to cap this well"), std::string::npos);
  EXPECT_EQ(Computer().Money, 9000 - 2000 - 2000 - 1000 + 4000);
  EXPECT_EQ(Computer().NumGushers, 1);
  EXPECT_EQ(state.Site(72).Income, 2000);
  EXPECT_EQ(screen.At(77, 15).ch, 146);
  EXPECT_EQ(screen.At(77, 15).attr, 7 + 16 * 2);
  EXPECT_EQ(At(69, 19, 10), "1         ");
}

// Calls ComputerBuy directly, because PlayComputerTurn can buy lot 15 or 16 in a similar position.
// Neither passes as a small lot, so every draw is refused until the limit on draws ends the
// search.
TEST_F(ComputerTurnTest, SmallLotDrawsGiveUpAfterAThousandAndOne) {
  Prepare(10000, 0, 0, Sale::kOnlyLarge);
  const int before = random.Draws();
  ComputerBuy(GetGame(), "SMALL");
  EXPECT_EQ(random.Draws() - before, 1001);
  EXPECT_NE(Text().find("Vek can't afford"), std::string::npos);
  EXPECT_NE(Text().find("any property..... :( "), std::string::npos);
  EXPECT_EQ(Computer().Money, 10000);
}

// Three wells drilled against none owned cannot arise in play. Each run must end through
// ProgramEnd with code 2, and the two runs must leave two reports, so the dump has to append to
// the file rather than replace it.
TEST_F(ComputerTurnTest, ImpossibleStateWritesTheErrorDump) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vekoil_err_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  ctx->error_file = (dir / "VEKOIL.ERR").string();
  for (int run = 0; run < 2; ++run) {
    Prepare(6000, 0, 0, Sale::kNone);
    Computer().WellsDrilled = 3;  // more wells drilled than owned
    try {
      PlayComputerTurn(GetGame());
      ADD_FAILURE() << "the dump returned";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.Code(), 2);
      EXPECT_FALSE(end.IsRuntimeError());
    }
  }
  EXPECT_NE(Row(2).find("Sorry, Anna..."), std::string::npos);
  EXPECT_EQ(At(5, 5, 49), "There has been an error in the following routine:");
  EXPECT_EQ(At(10, 6, 16), "PLAYCOMPUTERTURN");
  EXPECT_NE(Row(16).find("Please Report this error to Vek Software.  Thank you."), std::string::npos);
  EXPECT_NE(Row(19).find("Returning you to Test BBS"), std::string::npos);
  // Binary mode keeps each \r\n as it was written, which the comparison below depends on.
  std::ifstream in(ctx->error_file, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  const std::string report =
      "There has been an error in the following routine:\r\n"
      "PLAYCOMPUTERTURN\r\n"
      "TotalWells   = 0\r\n"
      "WellsDrilled = 3\r\n"
      "Money        = 6000\r\n"
      "NumGushers   = 0\r\n"
      "PropAvail1   = 0\r\n"
      "PropAvail2   = 0\r\n";
  EXPECT_EQ(content.str(), report + report);
  std::filesystem::remove_all(dir);
}

// Lot 2 has sites 5 and 6. With 5 started GetWell returns 6; with both started it has no site to
// return and ends the program with code 2.
TEST_F(ComputerTurnTest, GetWellWithoutASiteShowsTheInternalErrorBox) {
  BuyLot(state, kComputer, 2);
  StartWell(state, kComputer, 5);
  EXPECT_EQ(GetWell(GetGame()), 6);
  StartWell(state, kComputer, 6);
  try {
    GetWell(GetGame());
    ADD_FAILURE() << "GetWell returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Code(), 2);
  }
  EXPECT_NE(Row(2).find("Sorry, Anna..."), std::string::npos);
  EXPECT_EQ(At(10, 6, 7), "GETWELL");
  EXPECT_NE(Row(8).find("Please Report this error"), std::string::npos);
  EXPECT_NE(Row(12).find("Returning you to Test BBS"), std::string::npos);
}

}  // namespace
}  // namespace vek
