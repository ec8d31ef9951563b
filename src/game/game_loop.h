// One game from the first drawing of the field to its end, and the summary
// screen that names the winner.
#pragma once

#include "game/game_context.h"

namespace vek {

// Sets up a new game in ctx.state, draws it and runs game turns until the
// game ends. On return ctx.state holds the final money and counts.
void PlayGame(GameContext& ctx);
// Both sides pay themselves the income of their producing wells.
void PayIncome(Game& game);
// The summary of the game just played; returns after a key or 10 seconds.
void ShowSummary(GameContext& ctx);

}  // namespace vek
