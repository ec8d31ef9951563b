// The sysop's chat with the caller: a split screen when the caller's
// terminal takes ANSI, one running text otherwise.
#pragma once

namespace vek {

class Door;

// Runs until the sysop presses ESC; the game screen is then repainted.
void ChatMode(Door& door);

}  // namespace vek
