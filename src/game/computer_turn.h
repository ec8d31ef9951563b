// The computer's half of a game turn: fixed rules on its money and wells,
// and the messages that show each move.
#pragma once

#include <string_view>

#include "game/game_context.h"

namespace vek {

void PlayComputerTurn(Game& game);
void ComputerDrill(Game& game, int count);
// kind "SMALL" buys a random unowned lot of 5 sites or fewer, any other
// kind any unowned lot.
void ComputerBuy(Game& game, std::string_view kind);
void ComputerPasses(Game& game);
void ComputerGivesUp(Game& game);
// The lowest undrilled site on a lot the computer owns.
int GetWell(Game& game);
[[noreturn]] void InternalErrorBox(Game& game, std::string_view routine);
// The report written when the rules find no move; ends the program.
[[noreturn]] void ComputerTurnErrorDump(Game& game);

}  // namespace vek
