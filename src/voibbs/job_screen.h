// What the daily jobs draw: the green framed box from column 5 to 75 and
// the lines centred in it, all of it only when the job shows its screens.
#pragma once

#include <string_view>

#include "ui/console.h"
#include "ui/draw.h"
#include "voibbs/league_utility.h"

namespace vek {

inline constexpr ui::Rect kJobBox{5, 3, 75, 20};
inline constexpr uint8_t kJobAttr = ui::Attr(color::kWhite, color::kGreen);
inline constexpr std::string_view kPressAnyKeyToReturn = "[ Press any key to return... ]";
inline constexpr int kJobEndWaitMs = 3000;

class JobScreen {
 public:
  JobScreen(LeagueUtility& utility, bool show) : utility_(utility), show_(show) {}

  // The box, titled on its top line when a title is given.
  void Box(std::string_view title = {}) {
    if (!show_) return;
    utility_.DrawBox(kJobBox, kJobAttr, title);
    utility_.Present();
  }
  void Line(int row, std::string_view text, uint8_t attr = kJobAttr) {
    if (!show_) return;
    utility_.CentreAt(row, kJobBox.left, kJobBox.right, attr, text);
    utility_.Present();
  }
  // The closing prompt on the box's last row, then a key or about 3 seconds.
  void PressAnyKey(uint8_t attr = kJobAttr) {
    if (!show_) return;
    Line(kJobBox.bottom, kPressAnyKeyToReturn, attr);
    utility_.WaitKey(kJobEndWaitMs);
  }
  bool Shown() const { return show_; }

 private:
  LeagueUtility& utility_;
  bool show_;
};

}  // namespace vek
