/*
 * Plays the computer's turn: PlayComputerTurn picks one action from the computer's money, its
 * undrilled wells and the lots for sale, and that action changes the game state and shows its
 * steps on the field screen with pauses between them. The message and the charge are separate
 * calls, and ShowMoney follows each charge so that the screen keeps up with the state. The two
 * error screens end the program with exit code 2 instead of returning to the turn.
 */
#include "game/computer_turn.h"

#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/process/program_end.h"
#include "text/format.h"

namespace vek {
namespace {

using namespace color;

constexpr int kDrillDeeperLeast = 2000;  // the computer drills deeper only with this much

const std::string& Name(Game& game) { return game.state.Player(kComputer).Name; }

// A strike charges the rig first and pays the bonus after it, with a pause between so that both
// changes of the money can be seen. `depth` indexes kOilBonus directly, so it must lie within that
// table; ComputerDrill passes 1 to kMaxDepth.
void StrikeShown(Game& game, int site, int depth) {
  FieldScreen& screen = game.screen;
  screen.StrikeBanner();
  game.Pause(1000);
  screen.ClearMessages();
  screen.Message(19, Name(game) + " was charged");
  screen.Message(20, "$" + IntToText(kOilRigCost) + " for an oil rig");
  PayOilRig(game.state, kComputer);
  screen.ShowMoney();
  game.Pause(1000);
  screen.ClearMessages();
  screen.Message(19, Name(game) + " got a bonus of");
  screen.Message(20, "$" + IntToText(kOilBonus[depth]) + " for this gusher!!");
  CollectOilBonus(game.state, kComputer, site, depth);
  screen.ShowMoney();
  game.Pause(1000);
}

// Changes no state: whether to go deeper or cap the well is left to ComputerDrill.
void DryShown(Game& game) {
  game.screen.DryBanner();
  game.Pause(1000);
  game.screen.ClearMessages();
}

void BuyShown(Game& game, int lot) {
  FieldScreen& screen = game.screen;
  screen.ClearMessages();
  BuyLot(game.state, kComputer, lot);
  screen.Message(19, Name(game) + " Bought");
  screen.Message(20, "Property " + IntToText(lot));
  screen.ShowMoney();
  game.Pause(1000);
  screen.ShowStats();
  screen.ClearMessages();
}

// Lots count from 1, and an Owner of 0 means the lot is still for sale. The list is built afresh
// at each call and may be empty; both callers then end in a pass.
std::vector<int> UnownedLots(const GameState& state) {
  std::vector<int> lots;
  for (int lot = 1; lot <= kLotCount; ++lot)
    if (state.Lot(lot).Owner == 0) lots.push_back(lot);
  return lots;
}

// With $5,000 to $11,000, no well to drill and only lots 15 and 16 for sale,
// the computer buys one it can pay for, or passes.
void BuyAffordableLargeLot(Game& game) {
  std::vector<int> affordable;
  for (int lot : UnownedLots(game.state))
    if (game.state.Lot(lot).Price <= game.state.Player(kComputer).Money) affordable.push_back(lot);
  if (affordable.empty()) {
    ComputerPasses(game);
    return;
  }
  // The draw is used as an index, so the empty list has to be dealt with first.
  BuyShown(game, affordable[game.ctx.random.Uniform(static_cast<int>(affordable.size()))]);
}

void CentredBlackLine(Game& game, int row, int fg, std::string_view text) {
  game.ctx.widgets.WriteAt(1, row, fg, kBlack, PadCentre(text, 79, ' '));
}

// The common top of both error screens.
void ErrorScreenTop(Game& game) {
  Widgets& w = game.ctx.widgets;
  w.ScreenColor(kWhite, kBlack);
  game.GetDoor().DoorClearScreen();
  game.Bell();
  CentredBlackLine(game, 2, kWhite, "Sorry, " + ProperCase(game.ctx.caller_first_name) + "...");
  w.WriteAt(5, 5, kYellow, kBlack, "There has been an error in the following routine:");
}

}  // namespace

void PlayComputerTurn(Game& game) {
  const GameState& state = game.state;
  const int32_t money = state.Player(kComputer).Money;
  const int available = AvailableWells(state, kComputer);
  const bool small_budget = money >= 5000 && money <= 11000;
  // The order of these tests matters, as each relies on the earlier ones having failed. With two
  // wells, $9,500 drills both but $9,000 only one, since the first test needs more than 9,000.
  // Past the two drilling tests, $5,000 or more means that no well is left to drill. With $4,000
  // and no well, the computer passes if it has a gusher and gives up if it has none.
  if (available >= 2 && money > 9000) {
    ComputerDrill(game, 2);
  } else if (available >= 1 && money > 3000) {
    ComputerDrill(game, 1);
  } else if (small_budget && LotAvailable(state, "SMALL")) {
    ComputerBuy(game, "SMALL");
  } else if (money > 11000) {
    // No LotAvailable test is needed here: ComputerBuy passes by itself when every lot is owned.
    ComputerBuy(game, "LARGE");
  } else if (money < 5000 && state.Player(kComputer).NumGushers > 0) {
    ComputerPasses(game);
  } else if (money < 5000) {
    ComputerGivesUp(game);
  } else if (available == 0 && !LotAvailable(state, "LARGE")) {
    ComputerPasses(game);
  } else if (small_budget && available == 0 && LotAvailable(state, "LARGE")) {
    BuyAffordableLargeLot(game);
  } else {
    ComputerTurnErrorDump(game);
  }
}

// Gives the lowest-numbered undrilled site on a lot the computer owns. Call it only when such a
// site exists: with none, the error box ends the program, which is why no return follows the loop.
int GetWell(Game& game) {
  for (int site = 1; site <= kSiteCount; ++site) {
    const WellSite& s = game.state.Site(site);
    if (!s.Drilled && game.state.Lot(s.Lot).Owner == kComputer) return site;
  }
  InternalErrorBox(game, "GETWELL");
}

void ComputerDrill(Game& game, int count) {
  FieldScreen& screen = game.screen;
  GameState& state = game.state;
  // PlayComputerTurn tests the money for the whole `count` beforehand; it is not tested again
  // between wells. The site is looked up anew on each pass, so the second well gets another site
  // only once StartWell has marked the first as drilled.
  for (int well = 0; well < count; ++well) {
    const int site = GetWell(game);
    screen.Message(19, Name(game) + " drills a well...");
    game.Pause(1000);
    StartWell(state, kComputer, site);
    screen.ClearMessages();
    screen.Message(19, "Drilling this well cost");
    screen.Message(20, Name(game) + " $" + IntToText(kWellCost));
    screen.ShowMoney();
    game.Pause(1000);
    bool struck = false;
    // The first depth is covered by the well's own cost; each further depth is charged separately
    // below.
    if (OilAt(state, site, 1)) {
      StrikeShown(game, site, 1);
      struck = true;
    } else {
      DryShown(game);
      for (int depth = 2; depth <= kMaxDepth && !struck; ++depth) {
        // Tested before every further depth, after the last one was paid for: $2,000 still goes
        // deeper, $1,999 stops and leaves the well to be capped.
        if (state.Player(kComputer).Money < kDrillDeeperLeast) break;
        screen.Message(19, Name(game) + " hit " + ObstacleName(game.ctx.random) + "!!", kYellow);
        game.Pause(500);
        screen.Message(20, "Drilling deeper...", kYellow);
        game.Pause(1000);
        screen.ClearMessages();
        screen.Message(19, Name(game) + " was charged");
        screen.Message(20, "$" + IntToText(kDeeperCost) + " to drill deeper");
        DrillDeeper(state, kComputer);
        screen.ShowMoney();
        game.Pause(1000);
        screen.ClearMessages();
        if (OilAt(state, site, depth)) {
          StrikeShown(game, site, depth);
          struck = true;
        } else {
          DryShown(game);
        }
      }
    }
    // Reached both when every depth was dry and when the money stopped the drilling, so a dry well
    // is capped and charged exactly once.
    if (!struck) {
      screen.ClearMessages();
      screen.Message(19, Name(game) + " was charged");
      screen.Message(20, "$" + IntToText(kCapCost) + " to cap this well");
      CapWell(state, kComputer);
      screen.ShowMoney();
      game.Pause(1000);
      screen.ClearMessages();
    }
    screen.WriteSiteSymbol(site, kLightGrey, kGreen);
    screen.ShowStats();
  }
}

// `kind` "LARGE" puts no limit on size: the first lot drawn is bought, even a small one. With
// "SMALL", draws are repeated until one is no larger than kSmallLotMaxSize.
void ComputerBuy(Game& game, std::string_view kind) {
  const std::vector<int> lots = UnownedLots(game.state);
  if (lots.empty()) {
    ComputerPasses(game);
    return;
  }
  const int n = static_cast<int>(lots.size());
  // The bound keeps the loop from running forever when no lot fits. With one small lot among ten
  // unowned, a draw misses nine times in ten, so 1001 misses in a row are practically impossible.
  for (int draw = 0; draw < 1001; ++draw) {
    const int lot = lots[game.ctx.random.Uniform(n)];
    if (kind == "LARGE" || game.state.Lot(lot).Size <= kSmallLotMaxSize) {
      BuyShown(game, lot);
      return;
    }
  }
  game.screen.Message(18, Name(game) + " can't afford");
  game.screen.Message(19, "any property..... :( ");
  game.Pause(1500);
}

void ComputerPasses(Game& game) {
  game.screen.Message(20, Name(game) + " Passes...");
  game.Pause(1500);
  game.screen.ClearMessages();
}

// Ends the game in the caller's favour: the computer's money is set to 0, and GameOver is set
// last, once the message has been shown for five seconds.
void ComputerGivesUp(Game& game) {
  FieldScreen& screen = game.screen;
  screen.ClearMessages();
  for (int i = 0; i < 4; ++i) game.Bell();
  screen.Message(18, PadCentre(Name(game) + " gives up!", kMessageWidth, ' '));
  screen.Message(19, PadCentre("YOU WIN!!!!", kMessageWidth, ' '));
  screen.Message(20, PadCentre("Congratulations!", kMessageWidth, ' '));
  game.state.Player(kComputer).Money = 0;
  game.Pause(5000);
  screen.ClearMessages();
  game.state.GameOver = true;
}

void ComputerTurnErrorDump(Game& game) {
  ErrorScreenTop(game);
  const PlayerState& p = game.state.Player(kComputer);
  game.ctx.widgets.WriteAt(10, 6, kYellow, kBlack, "PLAYCOMPUTERTURN");
  // One append of all lines, so reports from several nodes never interleave.
  const std::string report =
      std::string("There has been an error in the following routine:\r\n") +
      "PLAYCOMPUTERTURN\r\n" +
      "TotalWells   = " + IntToText(p.TotalWells) + "\r\n" +
      "WellsDrilled = " + IntToText(p.WellsDrilled) + "\r\n" +
      "Money        = " + IntToText(p.Money) + "\r\n" +
      "NumGushers   = " + IntToText(p.NumGushers) + "\r\n" +
      "PropAvail1   = " + (LotAvailable(game.state, "SMALL") ? "1" : "0") + "\r\n" +
      "PropAvail2   = " + (LotAvailable(game.state, "LARGE") ? "1" : "0");
  // The report is written before the pause, so the figures are recorded before the caller is kept
  // waiting.
  CheckIo(AppendLine(game.ctx.error_file, report));
  CentredBlackLine(game, 16, kLightCyan, "Please Report this error to Vek Software.  Thank you.");
  CentredBlackLine(game, 19, kYellow, "Returning you to " + game.ctx.bbs_name);
  game.ctx.widgets.ScreenGoto(1, 13);
  game.Pause(5000);
  EndProgram(2);
}

// Unlike the turn's error dump, this shows the routine's name on the screen only and adds nothing
// to the error file.
void InternalErrorBox(Game& game, std::string_view routine) {
  ErrorScreenTop(game);
  game.ctx.widgets.WriteAt(10, 6, kYellow, kBlack, routine);
  CentredBlackLine(game, 8, kLightCyan, "Please Report this error to Vek Software.  Thank you.");
  CentredBlackLine(game, 12, kYellow, "Returning you to " + game.ctx.bbs_name);
  game.ctx.widgets.ScreenGoto(1, 13);
  game.Pause(3000);
  EndProgram(2);
}

}  // namespace vek
