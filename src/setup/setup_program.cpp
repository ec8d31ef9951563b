#include "setup/setup_program.h"

namespace vek {
namespace {

std::string InDir(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + '/' + name;
}

}  // namespace

void RunSetup(SetupScreens& screens, const std::string& dir) {
  GameSettings game = DefaultGameSettings(dir);
  LoadGameConfig(InDir(dir, kGameConfigFile), game);

  screens.ShowTitle();
  if (screens.EditGameForm(game)) SaveGameConfig(InDir(dir, kGameConfigFile), game);

  if (game.inter_bbs == "Y" && screens.AskCreateLeagueFiles()) {
    screens.ShowTitle();
    LeagueSettings league = DefaultLeagueSettings();
    LoadLeagueConfig(InDir(dir, kLeagueConfigFile), league);
    // The league knows this BBS by the name the door's file gives it.
    league.bbs_name = game.bbs_name;
    if (screens.EditLeagueForm(league)) SaveLeagueConfig(InDir(dir, kLeagueConfigFile), league);
    CreateLeagueDirectories(dir);
  }
  screens.ShowClosingText();
}

}  // namespace vek
