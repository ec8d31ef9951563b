// The door's score display: the local bulletin, or for a BBS in a league the
// Score Menu with the league's scores and its BBS list.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "screens/widgets.h"

namespace vek {

struct ScoreFiles {
  std::string ansi_bulletin;
  std::string ascii_bulletin;
  std::string league_scores = "VOIBBS.DAT";
  std::string league_list = "MASTIBBS.DAT";
  std::string interbbs_flag;  // "Y" when the BBS plays in a league
};

// `log` writes one activity-log line (it knows whether logging is on).
void ShowHighScores(Widgets& widgets, const ScoreFiles& files,
                    const std::function<void(std::string_view)>& log);

}  // namespace vek
