/*
 * Remembers which operation and step are running, and shows, logs and passes on a fatal error.
 * OperationScope objects keep one shared site up to date as operations nest; CurrentErrorSite
 * hands it out, and ShowRuntimeErrorScreen prints the site it is given. The site outlives a scope
 * left by an exception, so it can still be read after unwinding.
 */
#include "voibbs/error_screen.h"

#include <cstdio>
#include <exception>
#include <string_view>

#include "text/runtime_errors.h"

namespace vek {
namespace {

// Shared by all scopes and not locked. Before the first scope opens it reads 0000:0000.
ErrorSite g_site;

constexpr uint8_t kBoxAttr = ui::Attr(color::kYellow, color::kRed);
constexpr ui::Rect kBox{10, 6, 70, 18};
constexpr int kTextCol = 12;

struct Resolution {
  int code;
  std::vector<std::string_view> lines;
};

// Searched by code; a code without an entry gets the general text in ResolutionLines. The views
// point at string literals, which last as long as the program.
const Resolution kResolutions[] = {
    {2,
     {"A file was not found that was needed for proper",
      "operation of the program.  Please check that all",
      "necessary files are in the correct directory."}},
    {3,
     {"A directory was not found that should be created.",
      "Please verify that all necessary directories are",
      "created and none have been accidentally deleted."}},
    {4,
     {"You need to increase the FILES= statement in your",
      "CONFIG.SYS file.  Change it, reboot your system", "and try again"}},
    {5,
     {"The requested file is open by another user/window",
      "or it is flagged as Read Only.  Check files in ", "this directory, and try again"}},
    {6,
     {"Please report this error to Vek Software", "immediately.  This is an abnormal condition."}},
    {100,
     {"This is most probably caused by using ", "different versions of a file.  Please make sure",
      "ALL users are using the same version of this program"}},
};

// The 19 characters before the error's text on row 9.
std::string ClassLabel(int code) {
  const std::string_view category = RuntimeErrorCategory(code);
  if (category.empty()) return {};
  // The padding keeps the width constant: 1 blank, 2 for the marker and 16 for "CRITICAL ERROR: "
  // make 19, so from column 12 the error's text starts at 31. Six blanks suit a category of 11
  // characters.
  const std::string blanks = category == "CRITICAL ERROR: " ? " " : "      ";
  return blanks + "\xFE " + std::string(category);
}

}  // namespace

OperationScope::OperationScope(uint16_t operation)
    : saved_(g_site), exceptions_(std::uncaught_exceptions()) {
  // The step starts at 0 again; the interrupted operation's step is kept in saved_.
  g_site = {operation, 0};
}

OperationScope::~OperationScope() {
  // Counts are compared, not just tested for zero, so a scope that ends normally during another
  // exception's unwinding still restores. If an inner scope throws, the count rises from 0 to 1
  // and neither it nor the outer scopes being unwound restore, leaving the innermost site.
  if (std::uncaught_exceptions() <= exceptions_) g_site = saved_;
}
// Writes to the shared site, so it changes the step of whichever operation is current, even when
// called on an outer scope.
void OperationScope::Step(uint16_t step) { g_site.step = step; }

ErrorSite CurrentErrorSite() { return g_site; }

std::string ErrorAddressText(const ErrorSite& site) {
  // Needs 10 bytes: two groups of four digits, the colon and the terminator. Operation 0x42 at
  // step 4 gives "0042:0004".
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", site.operation, site.step);
  return text;
}

std::vector<std::string> ResolutionLines(int code) {
  for (const Resolution& r : kResolutions) {
    if (r.code == code) return {r.lines.begin(), r.lines.end()};
  }
  return {"This error has not had a description or ", "resolution defined for it.  Please forward",
          "this information to Vek Software for diagnosis"};
}

void ShowRuntimeErrorScreen(LeagueUtility& utility, int code, const ErrorSite& site) {
  const std::string number_line = "Program terminated with error number: " + std::to_string(code);
  const std::string address_line = "Error Occurred at: " + ErrorAddressText(site);
  utility.Beep();
  utility.ResetScreen();
  utility.DrawBox(kBox, kBoxAttr, "[ ERROR! ]");
  utility.CentreAt(8, kBox.left, kBox.right, kBoxAttr, number_line);
  utility.WriteAt(kTextCol, 9, kBoxAttr, ClassLabel(code));
  utility.WriteAt(31, 9, kBoxAttr, RuntimeErrorText(code));
  utility.WriteAt(kTextCol, 10, kBoxAttr, address_line);
  utility.WriteAt(kTextCol, 12, kBoxAttr, "Probable Cause/Resolution:");
  utility.WriteAt(kTextCol, 13, kBoxAttr, "--------------------------");
  int row = 14;
  for (const std::string& line : ResolutionLines(code))
    utility.WriteAt(kTextCol, row++, kBoxAttr, line);
  utility.Screen().SetCursorVisible(false);
  // Comes before the log and scheduler calls, so the screen is already presented should one of
  // those fail.
  utility.Present();
  utility.WriteLeagueLog(number_line);
  utility.WriteLeagueLog(address_line);
  utility.WriteLeagueLog("Compile Date: 12/1/95");
  utility.TellScheduler(number_line);
  utility.TellScheduler(RuntimeErrorText(code));
  utility.TellScheduler(address_line);
}

}  // namespace vek
