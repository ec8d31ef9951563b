#include "records/game_config.h"
#include "door/widgets.h"

namespace vek {

// Kept apart from the checks so that these link without the widgets.
GameConfig ReadGameConfig(const std::string& path, std::string_view user_name,
                          Widgets& widgets) {
  GameConfigResult result = ParseGameConfig(ReadGameConfigLines(path), user_name);
  if (!result.Ok()) widgets.FatalErrorBox(result.error);
  return result.config;
}

}  // namespace vek
