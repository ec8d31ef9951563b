#include "voibbs/night_files.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/program_end.h"
#include "voibbs/league_night.h"

namespace vek {

HighScoreRead ReadHighScoreFile(const std::string& path, HighScoreRecord& record) {
  if (!NamedFilePresent(path)) return HighScoreRead::kMissing;
  const uint8_t saved = CurrentOpenMode();
  SetOpenMode(open_mode::kReadWrite | open_mode::kDenyNone);
  RecordFile file;
  const int opened = file.Open(path, kHighScoreRecordSize);
  SetOpenMode(saved);
  CheckIo(opened);
  if (file.RecordCount() < 1) return HighScoreRead::kShort;
  std::vector<uint8_t> bytes;
  CheckIo(file.Read(0, bytes));
  file.Close();
  record = DecodeHighScoreRecord(bytes);
  return HighScoreRead::kOk;
}

LeagueScoreFile LoadLeagueScoreFile(const std::string& path, std::string_view date,
                                    std::string_view time) {
  if (!NamedFilePresent(path)) return NewLeagueScoreFile(date, time);
  LeagueScoreFile league;
  CheckIo(ReadLeagueScoreFile(path, kLeagueExclusiveMode, league));
  return league;
}

void SaveLeagueScoreFile(LeagueScoreFile& league, const std::string& program_copy,
                         const std::string& outgoing_copy) {
  league.IntegritySum = LeagueIntegritySum(league.Entries);
  CheckIo(WriteLeagueScoreFile(program_copy, league));
  CheckIo(WriteLeagueScoreFile(outgoing_copy, league));
}

bool DirectoryHolds(const std::string& dir, const std::string& inner) {
  std::error_code error;
  const std::filesystem::path outer = std::filesystem::weakly_canonical(dir, error);
  if (error) return true;  // nothing to be sure of: treat it as holding
  const std::filesystem::path held = std::filesystem::weakly_canonical(inner, error);
  if (error) return true;
  auto o = outer.begin();
  auto h = held.begin();
  for (; o != outer.end() && !o->empty(); ++o, ++h) {
    if (h == held.end() || *o != *h) return false;
  }
  return true;
}

int MoveFileIntoPlace(const std::string& source, const std::string& target) {
  if (!NamedFilePresent(source)) return 2;
  std::string bytes;
  if (int err = ReadWholeFile(source, bytes)) return err;
  if (int err = ReplaceFile(target, bytes)) return err;
  // The target is in place; a source that cannot be deleted is replaced by
  // the next unpacking anyway.
  RemoveFile(ResolvePath(source));
  return 0;
}

}  // namespace vek
