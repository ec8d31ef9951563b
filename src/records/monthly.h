// The start of a new month: every player's month statistics go back to
// zero, the month's leader becomes last month's (and maybe the all-time)
// best, the table is emptied and both bulletins are rewritten.
#pragma once

#include "door/widgets.h"
#include "records/game_config.h"
#include "records/high_scores.h"
#include "records/play_context.h"
#include "records/player_file.h"

namespace vek {

// Does nothing when the month of the session's date is the month of the
// high-score record already read; only the month number is compared.
void MonthlyMaintenance(Widgets& widgets, PlayerFile& players, HighScores& scores,
                        const GameConfig& config, const PlayContext& context);

}  // namespace vek
