/*
 * Runs the caller's side of a turn as a keyboard dialogue and applies the outcome to the shared
 * GameState. CallerMove reads one command and passes it to CallerDrill, CallerBuy or CallerPass,
 * which check their own conditions and leave TurnDone false when the caller is refused or backs
 * out. A drill goes from the well count through lot and site to the levels of each well, and every
 * drilling charge is followed by ShowMoney so that the screen keeps up. The dialogue shares a few
 * message rows, which is why steps clear them before new text appears.
 */
#include "game/caller_turn.h"

#include <cctype>
#include <string>

#include "text/format.h"

namespace vek {
namespace {

using namespace color;

constexpr int kChoiceColumn = 18;  // where the chosen command's word appears
// CallerMove parks the cursor on this same cell after its prompt, so a change to the prompt's
// length means moving the column too.
constexpr int kChoiceRow = 21;

// The short pause keeps the word visible, since the commands go on to clear the messages or redraw
// the screen.
void ShowChoice(Game& game, std::string_view word) {
  game.ctx.widgets.WriteAt(kChoiceColumn, kChoiceRow, kWhite, kRed, word);
  game.Pause(250);
}

// A refusal: the bell, the lines from row `first_row` on, a pause, and the
// message area cleared again.
void Refuse(Game& game, int first_row, std::initializer_list<std::string_view> lines,
            int pause_ms = 1500) {
  game.Bell();
  // Each line goes one row further down: three lines from row 18 fill rows 18 to 20.
  int row = first_row;
  for (std::string_view line : lines) game.screen.Message(row++, line);
  game.Pause(pause_ms);
  game.screen.ClearMessages();
}

// Reads a number in a field of three cells at (column, row).
int ReadNumberAt(Game& game, int column, int row, int limit) {
  Widgets& w = game.ctx.widgets;
  // Three cells are blanked for a limit of 2 because ReadField still adds and echoes the key typed
  // on a full field before it returns.
  w.WriteAt(column, row, kYellow, kRed, "   ");
  // Writing the blanks moved the cursor past the field, so it has to go back before typing starts.
  w.ScreenGoto(column, row);
  return NumberOfText(w.ReadField(limit));
}

// How many wells the caller wants; 0 abandons the drill.
int AskWellCount(Game& game) {
  Widgets& w = game.ctx.widgets;
  for (;;) {
    game.screen.Message(21, "How many wells? (1-2)>>", kYellow);
    w.ScreenGoto(27, 21);
    // Limit 1 still lets a second character through, which ends the input: "12" arrives as 12 and
    // is refused below, and "-1" is how a negative count can be typed.
    const int count = NumberOfText(w.ReadField(1));
    if (count == 0) {
      game.screen.ClearMessages();
      return 0;
    }
    const int available = AvailableWells(game.state, kCaller);
    // A negative count would end the turn without a well: refused as well.
    if (count > 2 || count < 0) {
      game.Bell();
      w.WriteAt(27, 21, kWhite, kRed, "   ");
      game.screen.Message(20, "You must drill either   ");
      game.screen.Message(21, "one or two wells....    ");
    } else if (count > available) {
      // Only a count of 1 or 2 gets this far, for example 2 asked for with 1 well available.
      game.Bell();
      w.WriteAt(27, 21, kWhite, kRed, "   ");
      game.screen.Message(20, "You only have " + IntToText(available));
      game.screen.Message(21, "wells available to drill!..");
    } else {
      return count;
    }
    game.Pause(1500);
    game.screen.ClearMessages();
  }
}

// The lot for the next well; 0 when the caller answers 0 to leave the drill.
int AskLot(Game& game) {
  const GameState& state = game.state;
  // With a single lot left to drill there is nothing to choose, so the question is skipped, and
  // with it the chance to leave by answering 0.
  if (LotsWithWellsLeft(state, kCaller) <= 1) return FirstLotWithWellsLeft(state, kCaller);
  for (;;) {
    game.screen.Message(21, "Which Property >> ", kYellow);
    const int lot = ReadNumberAt(game, 22, 21, 2);
    if (lot == 0) {
      game.screen.ClearMessages();
      return 0;
    }
    // The range test must stay first: it keeps a number outside 1 to kLotCount from being used to
    // look up a lot.
    if (lot < 1 || lot > kLotCount || state.Lot(lot).Owner != kCaller) {
      Refuse(game, 18, {"You don't own that", "property!!  Try again.."});
    } else if (state.Lot(lot).DrilledCount >= state.Lot(lot).Size) {
      // A lot is full once its drilled count reaches its size: 4 drilled of 4 is refused, 3 of 4
      // is accepted.
      Refuse(game, 18, {"That property has no wells", "left to drill!!  Try again."});
    } else {
      game.screen.ClearMessages();
      return lot;
    }
  }
}

// Asks whether to drill deeper after a dry level; true for yes.
bool AskDeeper(Game& game) {
  FieldScreen& screen = game.screen;
  screen.Message(18, "Geez Boss, we hit " + ObstacleName(game.ctx.random) + "!!", kYellow);
  screen.Message(19, "Do youz wanna drill deeper?", kYellow);
  screen.Message(20, "(Yes/No)", kYellow);
  Door& door = game.GetDoor();
  game.ctx.widgets.ScreenGoto(12, 20);
  // Keys pressed during the banner and its pause are dropped, so that an old key cannot decide
  // about spending more money.
  door.DrainKeys();
  char key;
  do {
    key = static_cast<char>(std::toupper(door.DoorGetKey()));
  } while (key != 'Y' && key != 'N');
  game.ctx.widgets.WriteAt(12, 20, kWhite, kRed, key == 'Y' ? "Yes" : "No");
  door.WaitMs(250);
  return key == 'Y';
}

// Rig cost and bonus are booked and shown as two separate steps, so the caller sees the money fall
// and then rise. The depth indexes kOilBonus directly, so it has to be the level counted from 1 at
// which oil was found.
void StrikeOilShown(Game& game, int site, int depth) {
  FieldScreen& screen = game.screen;
  screen.StrikeBanner();
  game.Pause(1500);
  screen.ClearMessages();
  screen.Message(19, "You have just been charged");
  screen.Message(20, "$" + IntToText(kOilRigCost) + " for an oil rig");
  PayOilRig(game.state, kCaller);
  screen.ShowMoney();
  game.Pause(1500);
  screen.ClearMessages();
  screen.Message(19, "You just got a bonus of");
  screen.Message(20, "$" + IntToText(kOilBonus[depth]) + " for this gusher!!");
  CollectOilBonus(game.state, kCaller, site, depth);
  screen.ShowMoney();
  game.Pause(1500);
}

// Drills the chosen site down to oil, a "no" or the third level.
void DrillSite(Game& game, int site) {
  // The well cost covers level 1; each further level is paid for before it is tested. Dry at 1,
  // "yes", dry at 2, "yes", dry at 3 therefore costs one well, two deeper charges and the cap.
  FieldScreen& screen = game.screen;
  StartWell(game.state, kCaller, site);
  screen.Message(19, "Drilling this well cost");
  screen.Message(20, "you $" + IntToText(kWellCost));
  screen.ShowMoney();
  game.Pause(1000);
  bool struck = false;
  for (int depth = 1; depth <= kMaxDepth; ++depth) {
    if (OilAt(game.state, site, depth)) {
      StrikeOilShown(game, site, depth);
      struck = true;
      break;
    }
    screen.DryBanner();
    game.Pause(1500);
    screen.ClearMessages();
    // After the last level there is nothing deeper to offer, so the loop ends before the question.
    if (depth == kMaxDepth) break;
    if (!AskDeeper(game)) {
      game.Pause(1500);
      break;
    }
    screen.ClearMessages();
    screen.Message(19, "You have just been charged");
    screen.Message(20, "$" + IntToText(kDeeperCost) + " to drill deeper");
    DrillDeeper(game.state, kCaller);
    screen.ShowMoney();
    game.Pause(1500);
    screen.ClearMessages();
  }
  // The site is marked whether it struck oil or not; black is the caller's colour here, while
  // ComputerDrill uses light grey.
  screen.WriteSiteSymbol(site, kBlack, kGreen);
  screen.ShowStats();
  // Both a "no" and a dry last level end here, and the cap is charged only for a well without oil.
  if (!struck) {
    screen.ClearMessages();
    screen.Message(19, "You have just been charged");
    screen.Message(20, "$" + IntToText(kCapCost) + " to cap this well");
    CapWell(game.state, kCaller);
    screen.ShowMoney();
    game.Pause(1500);
    screen.ClearMessages();
    screen.Message(19, "Sorry, boss!  Maybe da");
    screen.Message(20, "next well will be betta!!");
    game.Pause(1500);
  }
}

// kQuit means that no site was picked and GameOver is already set; kLeft changes no game state.
// Only kDrilled counts as a well in CallerDrill.
enum class WellResult { kDrilled, kQuit, kLeft };

// One well of a drill: lot, site and the drilling itself. kLeft when the
// caller answered 0 at the lot question.
WellResult DrillOneWell(Game& game) {
  for (;;) {
    game.screen.ClearMessages();
    const int lot = AskLot(game);
    if (lot == 0) return WellResult::kLeft;
    const int site = game.screen.PickWell(FirstUndrilledSite(game.state, lot));
    if (site == 0) {
      game.state.GameOver = true;
      return WellResult::kQuit;
    }
    if (game.state.Site(site).Drilled) {
      // No money has been taken yet, because DrillSite makes the first charge. The loop starts
      // again at the lot question, so the caller may also change lots.
      Refuse(game, 18, {"You already drilled", "that well!!  Try again.."});
      game.screen.WriteSiteSymbol(site, kBlack, kGreen);
      continue;
    }
    DrillSite(game, site);
    return WellResult::kDrilled;
  }
}

}  // namespace

void CallerMove(Game& game) {
  game.state.TurnDone = false;
  FieldScreen& screen = game.screen;
  Widgets& w = game.ctx.widgets;
  screen.WriteKey(3, 18, 'D', "rill, ");
  screen.WriteKey(12, 18, 'B', "uy Property,");
  screen.Message(19, "or ");
  screen.WriteKey(6, 19, 'P', "ass your turn");
  screen.Message(21, "Your Choice >> ", kYellow);
  w.ScreenGoto(kChoiceColumn, kChoiceRow);
  // ReadKeyFrom returns only keys from this list, in upper case, so the switch needs no default. A
  // key added to the list needs its own case. Instructions, scores and redraw leave TurnDone
  // false, so looking something up does not cost the turn.
  switch (w.ReadKeyFrom("DBPQIHR").first) {
    case 'D':
      CallerDrill(game);
      break;
    case 'B':
      CallerBuy(game);
      break;
    case 'P':
      CallerPass(game);
      break;
    case 'Q':
      ShowChoice(game, "Quit");
      game.state.GameOver = true;
      game.state.TurnDone = true;
      break;
    case 'I':
      ShowChoice(game, "Instructions");
      w.ScreenColor(kWhite, kBlack);
      game.GetDoor().DoorClearScreen();
      w.ShowTextFile(game.ctx.help_file, 23);
      // The help text has replaced the field on the screen, so the whole field is drawn again.
      screen.Redraw();
      break;
    case 'H':
      ShowChoice(game, "High Scores");
      // The callback is optional and is tested before the call; DoorProgram supplies it in
      // PlayOneGame.
      if (game.ctx.show_high_scores) game.ctx.show_high_scores();
      screen.Redraw();
      break;
    case 'R':
      ShowChoice(game, "Redraw");
      screen.Redraw();
      break;
  }
}

void CallerDrill(Game& game) {
  ShowChoice(game, "Drill");
  FieldScreen& screen = game.screen;
  screen.ClearMessages();
  if (AvailableWells(game.state, kCaller) < 1) {
    Refuse(game, 18, {"You don't have any wells", "to drill!!!  You need to",
                      "buy some property first."});
    return;
  }
  const int count = AskWellCount(game);
  if (count == 0) return;
  int drilled = 0;
  for (int well = 1; well <= count; ++well) {
    const WellResult result = DrillOneWell(game);
    if (result == WellResult::kLeft) {
      // Leaving at the lot question: before any well the turn goes on,
      // after one it is done.
      if (drilled == 0) return;
      break;
    }
    if (result == WellResult::kDrilled) ++drilled;
    // Debt is judged once the well is finished, so charges may take the money below zero on the
    // way and an oil bonus may lift it back. Exactly 0 does not end the game.
    if (game.state.Player(kCaller).Money < 0) game.state.GameOver = true;
  }
  screen.ClearMessages();
  game.state.TurnDone = true;
}

void CallerBuy(Game& game) {
  ShowChoice(game, "Buy");
  FieldScreen& screen = game.screen;
  GameState& state = game.state;
  // A reference, not a copy: the tests below see the money as it stands at that moment.
  const PlayerState& caller = state.Player(kCaller);
  if (caller.Money < kLeastCashToBuy) {
    screen.ClearMessages();
    Refuse(game, 19, {"You don't have enough cash", "to buy any property! Sorry."});
    return;
  }
  if (AvailableWells(state, kCaller) > 9) {
    screen.ClearMessages();
    Refuse(game, 18, {"You can't buy any more", "property!!!  Wait until",
                      "you have less than 9 wells", "available to drill...."}, 2500);
    return;
  }
  if (!AnyUnownedLot(state)) {
    screen.ClearMessages();
    Refuse(game, 19, {"There is no more property ", "to buy!! Sorry...."});
    return;
  }
  // From here on the price tags are on the field, so both ways out of the loop have to hide them
  // again.
  screen.ShowPriceTags();
  for (;;) {
    screen.ClearMessages();
    screen.Message(18, "Buy Which Property >> ", kYellow);
    screen.Message(20, "Property costs $1000");
    screen.Message(21, "per well site");
    int lot;
    // A number outside the lots is asked for again without a message; 0 gives up the purchase and
    // leaves the turn open.
    do {
      lot = ReadNumberAt(game, 25, 18, 2);
      if (lot == 0) {
        screen.ClearMessages();
        screen.HidePriceTags();
        return;
      }
    } while (lot < 1 || lot > kLotCount);
    const PropertyLot& l = state.Lot(lot);
    screen.ClearMessages();
    // Decided once, before BuyLot runs, because the lot and the caller are references into the
    // live state; the stored answer also chooses the exit after the pause.
    const bool bought = l.Owner == 0 && caller.Money >= l.Price;
    if (bought) {
      BuyLot(state, kCaller, lot);
      screen.Message(19, "You Bought Property " + IntToText(lot));
      screen.ShowStats();
    } else if (l.Owner == kCaller) {
      game.Bell();
      screen.Message(18, "You already own that");
      screen.Message(19, "Property!!!  Try again.");
    } else if (l.Owner == kComputer) {
      game.Bell();
      screen.Message(18, game.ctx.computer_name + " already owns that");
      screen.Message(19, "Property!!!  Try again.");
    } else {
      // Ownership has been ruled out by now, so the lot is for sale but its price is above the
      // caller's money.
      game.Bell();
      screen.Message(18, "You don't have enough money");
      screen.Message(19, "for that one!!!  Try again.");
    }
    game.Pause(1500);
    if (bought) {
      screen.ClearMessages();
      screen.HidePriceTags();
      state.TurnDone = true;
      return;
    }
  }
}

void CallerPass(Game& game) {
  GameState& state = game.state;
  const PlayerState& caller = state.Player(kCaller);
  auto pass = [&] {
    ShowChoice(game, "Pass");
    game.screen.ClearMessages();
    state.TurnDone = true;
  };
  // Income from gushers is tested before the concession: with $4,999 and one gusher the caller may
  // pass, while at $5,000 the later tests decide.
  if (caller.Money < 5000 && caller.NumGushers > 0) {
    pass();
  } else if (MustConcede(state)) {
    Concede(game);
  } else if (AvailableWells(state, kCaller) < 1 && !AnyUnownedLot(state)) {
    // Richer callers may pass only when they have neither a well to drill nor a lot to buy.
    pass();
  } else {
    FieldScreen& screen = game.screen;
    screen.ClearMessages();
    screen.Message(18, "You cannot pass your turn", kYellow);
    screen.Message(19, "if you can make a play.", kYellow);
    screen.Message(20, "Please try again...", kYellow);
    game.Pause(2000);
    screen.ClearMessages();
  }
}

void Concede(Game& game) {
  FieldScreen& screen = game.screen;
  screen.ClearMessages();
  game.Bell();
  game.Bell();
  screen.Message(18, "You cannot afford to drill");
  screen.Message(19, "any wells, and you have no");
  screen.Message(20, "producing wells for support");
  screen.Message(21, "You must conceede the game!");
  game.state.Player(kCaller).Money = 0;
  game.Pause(5000);
  screen.ClearMessages();
  game.state.GameOver = true;
  // Quitting and debt set GameOver alone; this flag tells a concession apart from them.
  game.conceded = true;
}

}  // namespace vek
