// A door session on a fake clock in a fresh current directory, with the
// configuration and play context the record operations use.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "door/terminal.h"
#include "screens/record_screens.h"
#include "screens/widgets.h"
#include "platform/screen/screen_buffer.h"
#include "records/game_config.h"
#include "records/play_context.h"
#include "support/door_fixture.h"
#include "support/temp_dir.h"
#include "text/format.h"

namespace vek::test {

// Makes a new temporary directory the current one for the test's lifetime.
class ScratchDir : public InTempDir {
 public:
  ScratchDir() : InTempDir("vekrec.") {}
};

struct RecordsEnv : DoorFixture {
  // A remote session (the caller's line keeps every byte sent) when `remote`.
  explicit RecordsEnv(DateTime now = DateTime{2026, 12, 22, 10, 0, 0, 0}, bool remote = false)
      : DoorFixture(remote, true, now) {
    session.UserName = "Bob Smith";
    session.FirstName = "Bob";
    session.MinutesAllowed = 600;
    session.NodeNumber = 1;
    widgets = std::make_unique<Widgets>(*door, session.BbsName, true);
    host = std::make_unique<RecordScreens>(*widgets);

    config.AsciiBulletinPath = "PLAIN.BLT";
    config.AnsiBulletinPath = "COLOR.BLT";
    config.GamesPerDay = "4";
    config.TotalExtraDays = 2;
    config.ExtraStartDay = 5;
    context = PlayContext::ForDate(DateText(clock), "VEKOIL.1");
  }

  ScratchDir dir;
  std::unique_ptr<Widgets> widgets;
  // The door's answers to the record operations (fatal box, maintenance notices).
  std::unique_ptr<RecordScreens> host;
  GameConfig config;
  PlayContext context;
};

}  // namespace vek::test
