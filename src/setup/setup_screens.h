// The setup program's screens on the toolkit's console: the title, the two
// input forms with their field-exit check and pick lists, the league
// question and the closing text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/field_check.h"
#include "setup/setup_program.h"
#include "ui/console.h"

namespace vek {

class ConsoleSetupScreens : public SetupScreens {
 public:
  // `docs_dir`: where the closing text sends the sysop (DocsDirectory).
  explicit ConsoleSetupScreens(ui::Console& console, std::string docs_dir = {})
      : console_(console), docs_dir_(std::move(docs_dir)) {}

  void ShowTitle() override;
  bool EditGameForm(GameSettings& settings) override;
  bool EditLeagueForm(LeagueSettings& settings) override;
  bool AskCreateLeagueFiles() override;
  // The closing text and the notes on a cleared screen, in light grey on black.
  void ShowClosingText(const std::vector<std::string>& notes) override;

 private:
  // Shows `kind`'s pick list with its prompt on row 24 and puts the screen
  // back; `value` takes the entry chosen and stays as it was after Esc.
  void OfferPickList(PickListKind kind, std::string& value);

  ui::Console& console_;
  std::string docs_dir_;
};

// The closing text, one line each: the program's thanks, then where the
// next steps are described: the guides in `docs_dir` ("": docs/ of the
// source tree) and the manual pages.
std::vector<std::string> ClosingLines(const std::string& docs_dir);

}  // namespace vek
