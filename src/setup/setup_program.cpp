#include "setup/setup_program.h"

namespace vek {
namespace {

std::string InDir(const std::string& dir, const char* name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + '/' + name;
}

}  // namespace

void RunSetup(SetupScreens& screens, const std::string& dir,
              const std::vector<std::string>& help_sources, Clock& clock) {
  GameSettings game = DefaultGameSettings(dir);
  LoadGameConfig(InDir(dir, kGameConfigFile), game);

  screens.ShowTitle();
  bool wrote = false;
  if (screens.EditGameForm(game)) {
    SaveGameConfig(InDir(dir, kGameConfigFile), game);
    wrote = true;
  }

  if (game.inter_bbs == "Y" && screens.AskCreateLeagueFiles()) {
    screens.ShowTitle();
    LeagueSettings league = DefaultLeagueSettings();
    LoadLeagueConfig(InDir(dir, kLeagueConfigFile), league);
    // The league knows this BBS by the name the door's file gives it.
    league.bbs_name = game.bbs_name;
    if (screens.EditLeagueForm(league)) SaveLeagueConfig(InDir(dir, kLeagueConfigFile), league);
    CreateLeagueDirectories(dir);
    // Until the first night brings the league's standings, the door shows
    // an empty league instead of "InterBBS Score File Not Found".
    CreateLeagueScoreFile(dir, clock.Now());
    wrote = true;
  }

  std::vector<std::string> notes;
  // Without its help file the door's instructions are an empty page.
  if (wrote && !CopyHelpFile(dir, help_sources)) {
    notes.push_back("VEKOIL.HLP was not found: copy it from the package's share/vekoil/");
    notes.push_back("into this directory, or the door's instructions stay empty.");
    notes.push_back("");
  }
  screens.ShowClosingText(notes);
}

}  // namespace vek
