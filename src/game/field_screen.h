// The drilling field screen: the field with its lots and well sites, the
// Messages panel, the Player Stats panel and the status row, kept up to date
// by partial writes. Also the well picker and the two banners. It reads the
// game state and never changes it.
#pragma once

#include <cstdint>
#include <string_view>

#include "screens/widgets.h"
#include "game/game_state.h"
#include "platform/screen/colors.h"

namespace vek {

// Code page 437 characters the game screens use.
namespace glyph {
constexpr char kUndrilled = static_cast<char>(248);  // °
constexpr char kProducing = static_cast<char>(146);  // Æ
constexpr char kCapped = static_cast<char>(254);     // ■
constexpr char kLeftHalf = static_cast<char>(221);   // ▌
constexpr char kRightHalf = static_cast<char>(222);  // ▐
constexpr char kHorizontal = static_cast<char>(196); // ─
constexpr char kDoubleHorizontal = static_cast<char>(205);  // ═
}  // namespace glyph

// Rows and column of the message area inside the Messages panel.
constexpr int kMessageColumn = 3;
constexpr int kMessageWidth = 27;
constexpr int kFirstMessageRow = 18;
constexpr int kLastMessageRow = 21;

class FieldScreen {
 public:
  FieldScreen(Widgets& widgets, const GameState& state, int game_number, int play_day)
      : widgets_(widgets), state_(state), game_number_(game_number), play_day_(play_day) {}

  void DrawField();
  void ShowStats();
  void ShowMoney();
  void ShowLotLabels();
  void ShowSiteSymbols();
  void Redraw();
  void ClearMessages();
  void ShowPriceTags();
  void HidePriceTags();
  void StrikeBanner();
  void DryBanner();
  // The site the caller points at, starting on `start_site`; 0 for quit.
  int PickWell(int start_site);

  // A message at column 3 of `row`, on red.
  void Message(int row, std::string_view text, int foreground = color::kWhite);
  // The site's symbol for its state, in the given colours.
  void WriteSiteSymbol(int site, int foreground, int background);
  static char SiteSymbol(const WellSite& site);
  // "[" key "]" words on red: brackets light red, the key yellow, words white.
  void WriteKey(int column, int row, char key, std::string_view words);

 private:
  void DrawFieldRows(int first_row, int last_row);
  void DrawMessagesPanel();
  void DrawStatsPanel();
  void DrawStatusRow();
  void ShowStatField(int row, int side, std::string_view value);
  void MoveCursor(int& current, int to);

  Widgets& widgets_;
  const GameState& state_;
  int game_number_;
  int play_day_;
};

}  // namespace vek
