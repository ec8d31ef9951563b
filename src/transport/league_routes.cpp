/*
 * Turns the text of the routes file into downlinks and holds the rules for names and paths that go
 * with it. ParseRoutes cuts the text into lines, splits and trims the fields, then checks them; a
 * bad line stays in the result with its error, so the caller decides what it stops. No file is
 * touched.
 */
#include "transport/league_routes.h"

#include <algorithm>

#include "platform/files/ascii_case.h"
#include "transport/fido_address.h"

namespace vek {
namespace {

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

// Gives at least one part, even for empty text: "a;;b;" split on ';' gives "a", "", "b" and "".
std::vector<std::string> SplitOn(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (;;) {
    size_t at = text.find(separator);
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

bool PlainFileName(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up are negative and would count as control characters
    // without the cast.
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || c == '/' || c == '\\';
  });
}

std::string InProgramDir(const MailContext& context, const std::string& dir) {
  if (!dir.empty() && dir.front() == '/') return dir;
  // Joined as is, so program_dir must end in its separator.
  return context.program_dir + dir;
}

std::vector<RouteLine> ParseRoutes(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<RouteLine> routes;
  int number = 0;
  while (!text.empty()) {
    // A line ends at CR, LF or CR LF.
    size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
    }
    // Counted before blank and comment lines are skipped, so error messages give the line's place
    // in the file.
    ++number;
    std::string content = Trimmed(line);
    if (content.empty() || content.front() == ';') continue;
    std::vector<std::string> fields = SplitOn(content, ';');
    // Pads short lines so that the three reads below stay in range; fields past the third are
    // ignored.
    fields.resize(std::max<size_t>(fields.size(), 3));
    RouteLine route{Trimmed(fields[0]), Trimmed(fields[1]), UpperCase(Trimmed(fields[2])) == "C",
                    number, {}};
    if (!ParseFidoAddress(route.address)) {
      route.error = "net address " + Printable(route.address) + " is not in the zone:net/node form";
    } else if (!PlainFileName(route.archive)) {
      route.error = "archive name \"" + Printable(route.archive) + "\" is not a plain file name";
    }
    routes.push_back(std::move(route));
  }
  return routes;
}

}  // namespace vek
