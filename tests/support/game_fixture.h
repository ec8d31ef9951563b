// A whole door terminal for game tests: a remote session on an in-memory
// line that records every byte sent to the caller, keys that reach the game
// only when it really waits for one (so pauses never swallow them), a fake
// clock that makes pauses instant, and a generator with scripted draws.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "door/terminal.h"
#include "screens/widgets.h"
#include "game/game_context.h"
#include "platform/screen/screen_buffer.h"
#include "support/fakes.h"
#include "support/game_fakes.h"

namespace vek::test {

// Thrown when the game waits for a key that the script does not have.
struct OutOfKeys : std::runtime_error {
  OutOfKeys() : std::runtime_error("the game waited for a key the script does not have") {}
};

// The caller's line. A key becomes readable only after the door has started
// to wait for input (Arm), and one key per wait.
class GatedLine : public SerialLine {
 public:
  void ComOpen(int) override { open_ = true; }
  bool IsOpen() const override { return open_; }
  void ComSetParams(int32_t, int, int, int) override {}
  void ComSendByte(uint8_t byte) override { sent.push_back(static_cast<char>(byte)); }
  bool ComDataWaiting() override { return armed_ && !keys.empty(); }
  uint8_t ComReadByte() override {
    if (!armed_ || keys.empty()) return 0xFF;
    const uint8_t b = static_cast<uint8_t>(keys.front());
    keys.pop_front();
    armed_ = false;
    return b;
  }
  bool CarrierPresent() override { return true; }
  void ComClose() override { open_ = false; }

  // The door waits for input: the next key may arrive.
  void Arm();

  std::string sent;
  std::deque<char> keys;
  // Asked for more keys when the game waits and the queue is empty.
  std::function<std::string()> on_wait;

 private:
  bool armed_ = false;
  bool open_ = true;
};

class GameFixture {
 public:
  GameFixture();
  ~GameFixture();

  // Keys for the game's next key waits, in order.
  void Keys(std::string_view keys) { line.keys.insert(line.keys.end(), keys.begin(), keys.end()); }
  // Everything sent to the caller since the last Forget, escape sequences
  // and line ends removed.
  std::string Text() const;
  void Forget() { line.sent.clear(); }
  int Bells() const;
  // Screen cells.
  std::string Row(int row) const { return screen.RowText(row); }
  std::string At(int col, int row, int length) const { return Row(row).substr(col - 1, length); }
  uint8_t Attr(int col, int row) const { return screen.At(col, row).attr; }
  // A message row of the message area (columns 3-29).
  std::string Message(int row) const { return At(3, row, 27); }

  // A new game with no oil anywhere; the game object is rebuilt.
  void NewBoard();
  Game& GetGame() { return *game; }

  FakeClock clock;
  ScreenBuffer screen;
  GatedLine line;
  DoorSession session;
  std::unique_ptr<Door> door;
  std::unique_ptr<Widgets> widgets;
  GameState state;
  ScriptedRandom random;
  std::unique_ptr<GameContext> ctx;
  std::unique_ptr<Game> game;
  int high_score_calls = 0;
};

// Removes ANSI escape sequences, CR and LF.
std::string StripAnsi(std::string_view bytes);

}  // namespace vek::test
