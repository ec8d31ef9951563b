/*
 * Runs one game as a loop of caller move, computer turn and income, then shows the result. The
 * turns share one GameState: TurnDone decides whether the computer's turn and the income follow
 * the caller's move, and GameOver ends the loop. The summary only reads that state, so it belongs
 * after PlayGame has returned.
 */
#include "game/game_loop.h"

#include <string>

#include "game/caller_turn.h"
#include "game/computer_turn.h"
#include "text/format.h"

namespace vek {
namespace {

using namespace color;

// Shows one side's income and then adds it to that side's money. The first line is padded to the
// message width, so the second side's text fully covers a longer name or amount from the first.
void IncomeLines(Game& game, int side, int32_t income) {
  FieldScreen& screen = game.screen;
  PlayerState& p = game.state.Player(side);
  screen.Message(18, PadRight(p.Name + " got $" + WithCommas(income), kMessageWidth, ' '));
  screen.Message(19, "for producing wells on");
  screen.Message(20, "this turn");
  p.Money += income;
  game.Pause(1000);
}

// Exactly zero counts as broke, not only a debt.
bool EitherSideBroke(const GameState& state) {
  return state.Player(kCaller).Money <= 0 || state.Player(kComputer).Money <= 0;
}

// The summary frame: white top and left, light blue right and bottom, with
// the shadow half blocks outside it.
void SummaryFrame(Widgets& w) {
  // The half blocks stand on columns 9 and 71 and the box lines on 10 and 70, which leaves 71 - 9
  // - 3 = 59 columns between the box lines.
  constexpr int kLeft = 9, kRight = 71, kTop = 5, kBottom = 18;
  const std::string h(1, glyph::kHorizontal);
  for (int row = kTop; row <= kBottom; ++row) {
    w.WriteAt(kLeft, row, kLightBlue, kBlue, std::string(1, glyph::kLeftHalf));
    if (row == kTop) {
      w.WriteAt(kLeft + 1, row, kWhite, kBlue, "\xDA" + std::string(kRight - kLeft - 3, '\xC4'));
      w.WriteAt(kRight - 1, row, kLightBlue, kBlue, "\xBF");
    } else if (row == kBottom) {
      w.WriteAt(kLeft + 1, row, kWhite, kBlue, "\xC0");
      w.WriteAt(kLeft + 2, row, kLightBlue, kBlue, std::string(kRight - kLeft - 3, '\xC4') + "\xD9");
    } else {
      w.WriteAt(kLeft + 1, row, kWhite, kBlue, "\xB3" + std::string(kRight - kLeft - 3, ' '));
      w.WriteAt(kRight - 1, row, kLightBlue, kBlue, "\xB3");
    }
    w.WriteAt(kRight, row, kDarkGrey, kBlue, std::string(1, glyph::kRightHalf));
  }
  w.WriteAt(32, kTop, kYellow, kBlue, "[ Game Summary ]");
}

}  // namespace

// Both incomes are worked out before either is paid, so paying the caller cannot affect the
// computer's figure. The money boxes change once, after both messages have been shown.
void PayIncome(Game& game) {
  game.screen.ClearMessages();
  const int32_t caller_income = TurnIncome(game.state, kCaller);
  const int32_t computer_income = TurnIncome(game.state, kComputer);
  IncomeLines(game, kCaller, caller_income);
  IncomeLines(game, kComputer, computer_income);
  game.screen.ShowMoney();
  game.screen.ClearMessages();
}

void PlayGame(GameContext& ctx) {
  // The screen copies the game number and play day here, so both must be set in the context before
  // this call. The state is held by reference, which is why NewGame can still fill it afterwards,
  // but it must do so before DrawField reads the lot and site positions.
  Game game(ctx);
  GameState& state = ctx.state;
  NewGame(state, ctx.random);
  game.screen.DrawField();
  game.screen.ShowStats();
  state.GameOver = false;
  // Calling an empty std::function throws, so the hook is tested first.
  if (ctx.on_field_drawn) ctx.on_field_drawn();
  for (;;) {
    CallerMove(game);
    // A caller move that leaves TurnDone false skips both the computer and the income, and the
    // loop comes back to the caller.
    if (!state.GameOver && state.TurnDone) PlayComputerTurn(game);
    if (!state.GameOver && state.TurnDone) PayIncome(game);
    if (!AnyUndrilledSite(state)) state.GameOver = true;
    // The conceded flag keeps a side's concession from being run a second time when it has already
    // been recorded.
    if (MustConcede(state) && !game.conceded) Concede(game);
    if (state.GameOver) return;
    // Money is judged only after a finished turn, with the income already paid: a side at $0 that
    // earns $50 plays on.
    if (state.TurnDone && EitherSideBroke(state)) return;
  }
}

void ShowSummary(GameContext& ctx) {
  Widgets& w = ctx.widgets;
  const GameState& state = ctx.state;
  const PlayerState& caller = state.Player(kCaller);
  const PlayerState& computer = state.Player(kComputer);
  w.ScreenColor(kWhite, kBlack);
  w.GetDoor().DoorClearScreen();
  SummaryFrame(w);
  // Labels are right-aligned to end at column 31: "Total Wells:" has 12 characters and starts at
  // column 20.
  auto label = [&](int row, std::string_view text) {
    w.WriteAt(32 - static_cast<int>(text.size()), row, kYellow, kBlue, text);
  };
  label(9, "Total Wells:");
  label(10, "Producing Wells:");
  label(11, "Capped Wells:");
  label(12, "Money Won This Game:");
  label(14, "Total Money To Date:");
  w.WriteAt(58, 14, kWhite, kBlue, "N/A");
  w.WriteAt(38, 8, kYellow, kBlue, std::string(11, glyph::kHorizontal));
  w.WriteAt(53, 8, kYellow, kBlue, std::string(11, glyph::kHorizontal));
  w.WriteAt(38, 7, kWhite, kBlue, PadCentre(caller.Name, 10, ' '));
  w.WriteAt(53, 7, kWhite, kBlue, PadCentre(computer.Name, 10, ' '));
  // Three columns from 44 and 59 end at 46 and 61, the same right edges as the ten-column money
  // amounts that start at 37 and 52.
  auto count = [&](int row, int caller_value, int computer_value) {
    w.WriteAt(44, row, kLightCyan, kBlue, PadLeft(IntToText(caller_value), 3, ' '));
    w.WriteAt(59, row, kLightCyan, kBlue, PadLeft(IntToText(computer_value), 3, ' '));
  };
  count(9, caller.TotalWells, computer.TotalWells);
  count(10, caller.NumGushers, computer.NumGushers);
  count(11, caller.CappedWells, computer.CappedWells);
  w.WriteAt(37, 12, kLightCyan, kBlue, PadLeft("$" + WithCommas(caller.Money), 10, ' '));
  w.WriteAt(52, 12, kLightCyan, kBlue, PadLeft("$" + WithCommas(computer.Money), 10, ' '));
  // caller_total_money must still be the total from before this game, or this game's money would
  // count twice: 30,000 before and 12,000 now gives $42,000. Adding in 64 bits keeps the sum
  // itself from overflowing.
  const int32_t to_date = static_cast<int32_t>(static_cast<int64_t>(caller.Money) +
                                               ctx.caller_total_money);
  w.WriteAt(32, 14, kLightCyan, kBlue, PadLeft("$" + WithCommas(to_date), 15, ' '));
  w.WriteAt(12, 16, kWhite, kBlue,
            PadCentre("The Winner of This Game Was " + state.Player(Winner(state)).Name, 56, ' '));
  w.WriteAt(1, 20, kWhite, kBlack, PadCentre("Presss a key to continue...", 79, ' '));
  w.PauseMs(10000);
}

}  // namespace vek
