/*
 * Reads, checks and replaces the league's data files for the nightly jobs. Mostly a missing file
 * is an ordinary answer, while an I/O error either ends the run through CheckIo or comes back as a
 * number or text. Scores are loaded, changed by the caller and then saved to two places under one
 * freshly computed integrity sum.
 */
#include "voibbs/night_files.h"

#include <vector>

#include "platform/files/files.h"
#include "platform/process/program_end.h"
#include "voibbs/league_compile.h"
#include "voibbs/night_guards.h"

namespace vek {

HighScoreRead ReadHighScoreFile(const std::string& path, HighScoreRecord& record) {
  if (!NamedFilePresent(path)) return HighScoreRead::kMissing;
  // The open mode is shared by later opens too, so it is put back before CheckIo, which may end
  // the run, looks at the result.
  const uint8_t saved = CurrentOpenMode();
  SetOpenMode(open_mode::kReadWrite | open_mode::kDenyNone);
  RecordFile file;
  const int opened = file.Open(path, kHighScoreRecordSize);
  SetOpenMode(saved);
  CheckIo(opened);
  // `record` is filled only on kOk; on kMissing and kShort the caller's value stays as it was.
  if (file.RecordCount() < 1) return HighScoreRead::kShort;
  std::vector<uint8_t> bytes;
  CheckIo(file.Read(0, bytes));
  file.Close();
  record = DecodeHighScoreRecord(bytes);
  return HighScoreRead::kOk;
}

LeagueScoreFile LoadLeagueScoreFile(const std::string& path, std::string_view date,
                                    std::string_view time) {
  // Only an absent file starts a new league. One that is there but locked or unreadable must reach
  // CheckIo, or the next save would replace the league's scores with an empty table.
  if (!NamedFilePresent(path)) return NewLeagueScoreFile(date, time);
  LeagueScoreFile league;
  CheckIo(ReadLeagueScoreFile(path, kLeagueExclusiveMode, league));
  return league;
}

void SaveLeagueScoreFile(LeagueScoreFile& league, const std::string& program_copy,
                         const std::string& outgoing_copy) {
  // The sum is set in the caller's record, before the first write, so both copies carry it.
  league.IntegritySum = LeagueIntegritySum(league.Entries);
  CheckIo(WriteLeagueScoreFile(program_copy, league, FollowLinks::kNo));
  CheckIo(WriteLeagueScoreFile(outgoing_copy, league, FollowLinks::kNo));
}

void SaveLeagueScoreFile(LeagueUtility& u, LeagueScoreFile& league,
                         const std::string& program_copy, const std::string& outgoing_copy) {
  league.IntegritySum = LeagueIntegritySum(league.Entries);
  for (const std::string* path : {&program_copy, &outgoing_copy}) {
    SetPlantedLinkAside(u, *path);
    // Each path is checked before the next is touched, so a failure names its own file and leaves
    // the outgoing copy alone when the program copy failed.
    CheckWrite(u, WriteLeagueScoreFile(*path, league, FollowLinks::kNo), *path);
  }
}

void CheckBbsListWhole(LeagueUtility& u) {
  const int64_t size = NamedFileSize(u.ProgramDir() + kBbsListFileName);
  if (size < 0) return;  // none: made holding its header at start-up
  if (!BbsListSizeWhole(size)) {
    u.LeagueErrorBox(std::string(kBbsListFileName) + " is damaged: " + std::to_string(size) +
                         " bytes are not whole " + std::to_string(kBbsListEntrySize) +
                         "-byte records with the header first!!!",
                     true);
  }
}

std::string ScoreFileFault(const std::string& path) {
  std::string bytes;
  if (int err = ReadWholeFile(path, bytes))
    return "cannot be read (DOS error " + std::to_string(err) + ")";
  // The size is tested before decoding so that a cut or overlong file is reported by its length,
  // not as a bad sum.
  if (bytes.size() != kLeagueScoreFileSize)
    return "is " + std::to_string(bytes.size()) + " bytes, not a whole league score file of " +
           std::to_string(kLeagueScoreFileSize);
  const std::optional<LeagueScoreFile> league = DecodeLeagueScoreFile(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (!league || !IntegrityOk(*league)) return "fails its integrity sum";
  return {};
}

int MoveFileIntoPlace(const std::string& source, const std::string& target) {
  if (!NamedFilePresent(source)) return 2;
  std::string bytes;
  // The source is read whole before the target is touched, so a read error leaves both as they
  // were.
  if (int err = ReadWholeFile(source, bytes)) return err;
  if (int err = ReplaceFile(target, bytes, FollowLinks::kNo)) return err;
  // The target is in place; a source that cannot be deleted is replaced by
  // the next unpacking anyway.
  RemoveFile(ResolvePath(source));
  return 0;
}

}  // namespace vek
