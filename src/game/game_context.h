// What a game needs from the door flow, and the per-game bundle of state and
// screen that the turns work on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "screens/widgets.h"
#include "game/field_screen.h"
#include "game/game_state.h"
#include "game/random.h"

namespace vek {

struct GameContext {
  GameContext(Widgets& w, GameState& s, Random& r) : widgets(w), state(s), random(r) {}

  Widgets& widgets;
  GameState& state;  // names already set in both PlayerStates
  Random& random;
  int game_number = 1;
  int play_day = 1;
  std::string computer_name;      // as configured, not re-cased ("already owns that")
  std::string caller_first_name;  // shown, proper-cased, on the error screens
  std::string bbs_name;           // "Returning you to " on the error screens
  int32_t caller_total_money = 0; // the player record's total before this game
  std::function<void()> show_high_scores;  // the H key; may be empty
  std::function<void()> on_field_drawn;    // once the field is drawn, before the first move
  std::string help_file = "VEKOIL.HLP";
  std::string error_file = "VEKOIL.ERR";
};

// One game in progress: the context, the field screen drawn from its state,
// and whether the caller has conceded.
class Game {
 public:
  explicit Game(GameContext& context)
      : ctx(context),
        state(context.state),
        screen(context.widgets, context.state, context.game_number, context.play_day) {}

  void Pause(int ms) { ctx.widgets.PauseMs(ms); }
  void Bell() { ctx.widgets.Alert(); }
  Door& GetDoor() { return ctx.widgets.GetDoor(); }

  GameContext& ctx;
  GameState& state;
  FieldScreen screen;
  bool conceded = false;
};

}  // namespace vek
