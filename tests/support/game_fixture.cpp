/*
 * Runs a remote door session wholly in memory and reads back what it sent. The constructor fills
 * the session before building door, widgets, context and game on top of one another. Whenever the
 * door waits for input, its callback moves the clock and arms the line for one key.
 */
#include "support/game_fixture.h"

namespace vek::test {

void GatedLine::Arm() {
  // An empty answer from on_wait also ends in OutOfKeys, so a script that is too short fails
  // instead of waiting forever.
  if (keys.empty() && on_wait) {
    const std::string more = on_wait();
    keys.insert(keys.end(), more.begin(), more.end());
  }
  if (keys.empty()) throw OutOfKeys();
  armed_ = true;
}

GameFixture::GameFixture() {
  session.UserName = "ANNA BELL";
  session.FirstName = "ANNA";
  session.BaudRate = 38400;
  session.ComPort = 1;
  session.AnsiEnabled = true;
  session.MinutesAllowed = 30000;
  session.BbsName = "Test BBS";
  const DateTime now = clock.Now();
  session.SessionStart = SessionTime{now.hour, now.minute, now.second};
  DoorDevices devices;
  devices.clock = &clock;
  devices.screen = &screen;
  devices.line = &line;
  devices.wait_for_input = [this](int ms) {
    // Even a wait of 0 costs 1 ms, so repeated polling still moves time on.
    clock.Advance(ms > 0 ? ms : 1);
    line.Arm();
  };
  screen.SetWindow(1, 23);
  door = std::make_unique<Door>(session, devices);
  widgets = std::make_unique<Widgets>(*door, session.BbsName);
  state.Player(kCaller).Name = "Anna";
  state.Player(kComputer).Name = "Vek";
  ctx = std::make_unique<GameContext>(*widgets, state, random);
  ctx->game_number = 2;
  ctx->play_day = 21;
  ctx->computer_name = "VEK";
  ctx->caller_first_name = session.FirstName;
  ctx->bbs_name = session.BbsName;
  ctx->show_high_scores = [this] { ++high_score_calls; };
  ctx->help_file = "VEKOIL.HLP";
  ctx->error_file = "VEKOIL.ERR";
  NewBoard();
}

GameFixture::~GameFixture() = default;

void GameFixture::NewBoard() {
  ScriptedRandom no_oil;
  NewGame(state, no_oil);
  game = std::make_unique<Game>(*ctx);
}

std::string StripAnsi(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      // For "\x1b[1;33mHi" the scan stops at 'm' and the loop's own ++i steps over it, leaving
      // "Hi". An unfinished sequence swallows the rest.
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~')) ++i;
      continue;
    }
    if (c == '\r' || c == '\n') continue;
    out.push_back(c);
  }
  return out;
}

std::string GameFixture::Text() const { return StripAnsi(line.sent); }

int GameFixture::Bells() const {
  int n = 0;
  for (char c : line.sent) n += c == '\a' ? 1 : 0;
  return n;
}

}  // namespace vek::test
