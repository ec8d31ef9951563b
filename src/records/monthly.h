// The start of a new month: every player's month statistics go back to
// zero, the month's leader becomes last month's (and maybe the all-time)
// best, the table is emptied and both bulletins are rewritten.
#pragma once

#include "records/game_config.h"
#include "records/high_scores.h"
#include "records/play_context.h"
#include "records/player_file.h"
#include "records/record_host.h"

namespace vek {

// Does nothing when the month of the session's date is the month of the
// high-score record already read; only the month number is compared. The
// host is told when the maintenance begins and when it is done.
void MonthlyMaintenance(RecordHost& host, PlayerFile& players, HighScores& scores,
                        const GameConfig& config, const PlayContext& context);

}  // namespace vek
