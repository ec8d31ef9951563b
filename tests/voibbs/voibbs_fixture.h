// The league utility on cells in memory, scripted keys and a fake clock,
// run in a directory of its own (the utility works in its current one).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/files/files.h"
#include "support/fakes.h"
#include "support/temp_dir.h"
#include "ui/console.h"
#include "voibbs/league_utility.h"

namespace vek::test {

// Members are initialised in declaration order, so clock must precede keys, and both must precede
// the console that points to them.
class UtilityTest : public TempDirTest {
 protected:
  UtilityTest() : TempDirTest("voibbs_") {}

  void SetUp() override {
    TempDirTest::SetUp();
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The list is closed while its directory is still current; only then is the old directory
    // restored, before the base class tears down.
    utility.BbsList().Close();
    std::filesystem::current_path(previous_);
    TempDirTest::TearDown();
  }

  std::string Log() {
    std::string text;
    // The read's result is dropped, so a missing log shows up only as unexpected text.
    ReadWholeFile(Path(kLeagueLogName), text);
    return text;
  }

  FakeClock clock{DateTime{1996, 7, 3, 13, 5, 9, 0}};
  ScriptedKeyboard keys{clock};
  ScreenBuffer screen;
  ui::Console console{ui::ConsoleDevices{&screen,
                                         &clock,
                                         &keys,
                                         {},
                                         [this](int ms) {
                                           // Waiting just advances the fake clock, so timed
                                           // screens finish without real delay.
                                           clock.Advance(ms);
                                           // Past one hour on the fake clock, a loop still waiting
                                           // for an unscripted key is broken by an exception.
                                           if (clock.MonotonicMs() > 3'600'000) {
                                             throw std::runtime_error("the key script ran out");
                                           }
                                         },
                                         {}}};
  LeagueUtility utility{console, true, "."};

 private:
  std::filesystem::path previous_;
};

}  // namespace vek::test
