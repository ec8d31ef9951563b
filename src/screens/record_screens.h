// What the door shows for its data files: the record host that turns a lock
// never come free into the fatal error box and shows the monthly
// maintenance under way, the question of another game and the play-limit
// screen.
#pragma once

#include <string_view>

#include "records/game_config.h"
#include "records/play_context.h"
#include "records/player_file.h"
#include "records/record_host.h"
#include "screens/widgets.h"

namespace vek {

class RecordScreens final : public RecordHost {
 public:
  explicit RecordScreens(Widgets& widgets) : widgets_(widgets) {}

  Clock& GetClock() override { return widgets_.GetDoor().GetClock(); }
  [[noreturn]] void FatalError(std::string_view message) override;
  void MonthlyMaintenanceBegins() override;
  void MonthlyMaintenanceDone() override;

 private:
  Widgets& widgets_;
};

// True when the caller may start a game now (asked on row 23 when games of
// today are left); false when only make-up days can help, which the
// activity log notes; ends the door with the play-limit screen when nothing
// is left.
bool MayPlay(Widgets& widgets, const PlayerFile& players, const GameConfig& config,
             const PlayContext& context);

// The games per day and extra days allowed, then back to the BBS (exit code 2).
[[noreturn]] void ShowPlayLimit(Widgets& widgets, const GameConfig& config);

}  // namespace vek
