/*
 * Returns at once from the high-score call, using none of its arguments.
 */
#include "league/league_scores.h"

namespace vek {

void ShowHighScores(Widgets&, const ScoreFiles&, const std::function<void(std::string_view)>&) {}

}  // namespace vek
