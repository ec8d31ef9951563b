// The configuration files on any bytes: VEKOIL.CFG's first five lines as
// the door's start-up reads them (a local logon, so no drop file is read),
// all fifteen as the game reads and checks them through the shared-mode text
// file, the same bytes as the league utility's VOIBBS.CFG, and both files as
// the setup program loads them for editing.
#include "door/door_session.h"
#include "door/startup.h"
#include "fuzz_support.h"
#include "platform/process/clock.h"
#include "platform/process/program_end.h"
#include "records/game_config.h"
#include "setup/setup_files.h"
#include "voibbs/league_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = vek::fuzz::WriteScratch("VEKOIL.CFG", vek::fuzz::AsText(data, size));

  vek::DoorSession session;
  vek::StartupConsole console{[](std::string_view) {}, [](std::string_view) {},
                              [] { return std::optional<std::string>("Fuzz Caller"); }};
  try {
    vek::DoorStartup({path, "/L"}, session, console, vek::SystemClock());
    vek::fuzz::Require(session.UserName == "Fuzz Caller", "a local logon takes the typed name");
  } catch (const vek::ProgramEnd& end) {
    vek::fuzz::Require(end.Code() == 0 && !end.IsRuntimeError(), "a start-up failure ends with 0");
  }

  try {
    std::vector<std::string> lines = vek::ReadGameConfigLines(path);
    vek::fuzz::Require(lines.size() <= 15, "at most fifteen lines are read");
    for (const std::string& line : lines) vek::fuzz::Require(line.size() <= 255, "a line fits");
    vek::GameConfigResult checked = vek::ParseGameConfig(lines, "Fuzz Caller");
    if (checked.Ok()) {
      vek::fuzz::Require(checked.config.ComputerName.size() <= 9, "the computer name fits");
    }
  } catch (const vek::ProgramEnd&) {
    // A read error is a run-time error: allowed, the file is the fuzzer's.
  }
  vek::LeagueConfig league = vek::ParseLeagueConfig(vek::fuzz::AsText(data, size));
  vek::AppendDirSeparators(league);
  vek::fuzz::Require(!league.NetmailDir.empty() && !league.InzipDir.empty(),
                     "every directory value ends in a separator");
  (void)league.IsHost();
  (void)league.Crash();

  try {
    vek::GameSettings game = vek::GameSettingsFromText(vek::fuzz::AsText(data, size));
    (void)vek::GameConfigText(game);
  } catch (const vek::ProgramEnd& end) {
    vek::fuzz::Require(end.IsRuntimeError(), "a bad number in setup is a run-time error");
  }
  (void)vek::LeagueConfigText(vek::LeagueSettingsFromText(vek::fuzz::AsText(data, size)));
  return 0;
}
