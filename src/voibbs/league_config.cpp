/*
 * Reads the configuration text into a LeagueConfig, checks its working directories and hands the
 * values to the mail transport. ParseLeagueConfig keeps the values as written; AppendDirSeparators
 * is a separate step, and ConfiguredMailContext copies whatever it finds, so the separators must
 * be added before it is called if the transport is to get them.
 */
#include "voibbs/league_config.h"

#include "platform/files/files.h"
#include "platform/guards/work_dirs.h"

namespace vek {
namespace {
constexpr size_t kMaxValue = 255;
}  // namespace

bool LeagueConfig::Crash() const {
  return !CrashFlag.empty() && (CrashFlag.front() == 'C' || CrashFlag.front() == 'c');
}

LeagueConfig ParseLeagueConfig(std::string_view text) {
  std::array<std::string, kLeagueConfigLines> lines;
  size_t pos = 0;
  for (std::string& line : lines) {
    // When the text runs out, the remaining lines stay empty strings.
    if (pos >= text.size()) break;
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view value = text.substr(pos, end - pos);
    // The CR is removed before the cut to kMaxValue, so it never ends up in a value. Other
    // trailing characters, blanks included, are kept, and they count in the exact comparison of
    // IsHost.
    if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
    line = std::string(value.substr(0, kMaxValue));
    pos = end + 1;
  }
  LeagueConfig c;
  c.OwnAddress = lines[0];
  c.HubAddress = lines[1];
  c.DoorName = lines[2];
  c.NetmailDir = lines[3];
  c.InboundDir = lines[4];
  c.InfilesDir = lines[5];
  c.OutfilesDir = lines[6];
  c.OutzipDir = lines[7];
  c.InzipDir = lines[8];
  c.BbsName = lines[9];
  c.CrashFlag = lines[10];
  return c;
}

int ReadLeagueConfig(const std::string& path, LeagueConfig& config) {
  std::string text;
  // On an error the caller's config is left untouched.
  if (int err = ReadWholeFile(path, text)) return err;
  config = ParseLeagueConfig(text);
  return 0;
}

std::string WithDirSeparator(std::string dir) {
  // An empty value becomes "/" as well, which makes it an absolute path.
  if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir += '/';
  return dir;
}

void AppendDirSeparators(LeagueConfig& c) {
  for (std::string* dir :
       {&c.NetmailDir, &c.InboundDir, &c.InfilesDir, &c.OutfilesDir, &c.OutzipDir, &c.InzipDir}) {
    *dir = WithDirSeparator(std::move(*dir));
  }
}

std::vector<std::string> WorkingDirectoryFaults(const LeagueConfig& c,
                                                const std::string& program_dir) {
  struct Working {
    int line;
    const std::string* value;
    std::string path;
  };
  std::vector<Working> dirs;
  int line = 6;
  for (const std::string* dir : {&c.InfilesDir, &c.OutfilesDir, &c.OutzipDir, &c.InzipDir}) {
    const bool absolute = !dir->empty() && dir->front() == '/';
    // The line number and the original value are kept beside the path, so a fault quotes what the
    // file says and not the resolved place.
    dirs.push_back({line++, dir, absolute ? *dir : program_dir + "/" + *dir});
  }
  const struct {
    const std::string& dir;
    const char* what;
  } guarded[] = {{program_dir, "the program directory"},
                 {c.NetmailDir, "the netmail directory"},
                 {c.InboundDir, "the incoming file directory"}};
  std::vector<std::string> faults;
  for (const Working& w : dirs) {
    const std::string head =
        std::string(kLeagueConfigName) + " line " + std::to_string(w.line) + " (" + *w.value + ") ";
    std::string why;  // the first reason only: one line per line
    // The tests run from root to guarded directories to the other lines, and `why.empty()` lets
    // the first hit stand.
    if (ResolvedDirectory(w.path) == "/") why = "is the root directory";
    for (const auto& g : guarded) {
      if (why.empty() && DirectoryHolds(w.path, g.dir))
        why = "is " + std::string(g.what) + " or one above it";
    }
    for (const Working& other : dirs) {
      if (why.empty() && other.line != w.line && DirectoryHolds(w.path, other.path))
        why = "is or holds the directory of line " + std::to_string(other.line);
    }
    if (!why.empty()) faults.push_back(head + why + "!!!");
  }
  return faults;
}

MailContext ConfiguredMailContext(const LeagueConfig& config, const std::string& program_dir) {
  MailContext mail;
  mail.own_address = config.OwnAddress;
  mail.hub_address = config.HubAddress;
  mail.door_name = config.DoorName;
  mail.netmail_dir = config.NetmailDir;
  mail.inbound_dir = config.InboundDir;
  mail.infiles = config.InfilesDir;
  mail.outfiles = config.OutfilesDir;
  mail.outzip = config.OutzipDir;
  mail.inzip = config.InzipDir;
  mail.program_dir = program_dir;
  return mail;
}

}  // namespace vek
