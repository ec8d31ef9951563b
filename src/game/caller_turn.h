// The caller's half of a game turn: the choice line, drilling, buying,
// passing and the forced concession.
#pragma once

#include "game/game_context.h"

namespace vek {

// One pass of the choice line. Sets the turn-done flag when the caller
// drilled, bought, passed or quit; sets game-over on quit, on money below
// zero after drilling and on a concession.
void CallerMove(Game& game);
void CallerDrill(Game& game);
void CallerBuy(Game& game);
void CallerPass(Game& game);
// The caller gives up: money 0 and the game over.
void Concede(Game& game);

}  // namespace vek
