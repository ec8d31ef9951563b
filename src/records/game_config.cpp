#include "records/game_config.h"

#include "platform/files/files.h"
#include "platform/process/program_end.h"
#include "text/format.h"

namespace vek {
namespace {

constexpr int kConfigLines = 15;

// A file path is usable when its directory (the text up to and including
// the last "/" or "\", the current directory when there is none) can be
// searched and holds at least one entry.
bool DirectoryUsable(const std::string& path) {
  if (path.empty()) return false;
  size_t cut = path.find_last_of("/\\");
  std::string dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  return FileExists(dir + "*.*");
}

std::string FirstWord(std::string_view text) { return ExtractWords(1, 1, text); }

}  // namespace

GameConfigResult ParseGameConfig(const std::vector<std::string>& lines,
                                 std::string_view user_name) {
  GameConfigResult result;
  GameConfig& c = result.config;
  auto line = [&](int number) -> std::string {
    size_t index = static_cast<size_t>(number - 1);
    // Line numbers start at 1 and the vector at 0. A line past the end reads as empty, so a short
    // file fails at the first check it cannot meet.
    return index < lines.size() ? lines[index].substr(0, 255) : std::string();
  };
  auto fail = [&](const char* what) {
    result.error = std::string("Config File Error! - ") + what;
    return result;
  };

  c.AsciiBulletinPath = line(6);
  if (!DirectoryUsable(c.AsciiBulletinPath)) return fail("ASCII Bulletin Name");
  c.AnsiBulletinPath = line(7);
  if (!DirectoryUsable(c.AnsiBulletinPath)) return fail("ANSI Bulletin Name");
  c.CommentsFilePath = line(8);
  if (!DirectoryUsable(c.CommentsFilePath)) return fail("Comments File");

  c.GamesPerDay = line(9);
  if (c.GamesPerDay.empty()) return fail("Number of Games Per Day");
  c.TotalExtraDays = NumberOfText(line(10));
  // Zero stands for a missing value, so a line that converts to 0 is refused as well.
  if (c.TotalExtraDays == 0) return fail("Total Extra Days");
  c.ExtraStartDay = NumberOfText(line(11));
  if (c.ExtraStartDay == 0) return fail("Extra Start Day");

  std::string log = line(12);
  if (log.empty()) return fail("Log File");
  std::string option = UpperCase(FirstWord(log));
  // Only the first word counts, in either case: "a" turns on both settings, "p" only the play log,
  // and a word other than P, C or A leaves both off without an error.
  c.PlayLogEnabled = option == "P" || option == "A";
  c.CommentsEnabled = option == "C" || option == "A";

  c.DonatedByLine = line(13);
  if (c.DonatedByLine.empty()) return fail("Donated By");

  // Only the first nine characters name the computer.
  c.ComputerName = StripChar('B', ' ', line(14).substr(0, 9));
  if (c.ComputerName.empty()) return fail("Computer Name");
  c.ComputerDisplayName = ProperCase(c.ComputerName).substr(0, 15);
  c.PlayerDisplayName = ProperCase(FirstWord(user_name)).substr(0, 15);

  c.InterBbsFlag = line(15);
  if (c.InterBbsFlag.empty()) return fail("InterBBS Flag");
  return result;
}

std::vector<std::string> ReadGameConfigLines(const std::string& path) {
  std::vector<std::string> lines;
  uint8_t previous_mode = CurrentOpenMode();
  SetOpenMode(open_mode::kRead | open_mode::kDenyNone);
  SharedTextFile file;
  file.AssignShared(path);
  int opened = file.Reset();
  // The open mode is shared state, so it is put back before CheckIo can end the program.
  SetOpenMode(previous_mode);
  CheckIo(opened);
  for (int i = 0; i < kConfigLines && !file.Eof(); ++i) {
    std::string text;
    int read = file.ReadLine(text);
    if (read != 0) {
      file.Close();
      RunTimeError(read);
    }
    lines.push_back(std::move(text));
  }
  file.Close();
  return lines;
}

GameConfig ReadGameConfig(const std::string& path, std::string_view user_name,
                          RecordHost& host) {
  GameConfigResult result = ParseGameConfig(ReadGameConfigLines(path), user_name);
  if (!result.Ok()) host.FatalError(result.error);
  return result.config;
}

}  // namespace vek
