// The files the league's nightly jobs read and write: HISCORE.DAT read as
// the door shares it, the league score file loaded (or started) and written
// in both places, and VOIBBS.DAT moved into place for the door.
#pragma once

#include <string>
#include <string_view>

#include "league/league_files.h"
#include "platform/guards/work_dirs.h"
#include "records/high_scores.h"
#include "voibbs/league_utility.h"

namespace vek {

enum class HighScoreRead {
  kOk,
  kMissing,
  kShort,  // shorter than one record: the door always writes whole ones
};

// Reads the first record of a HISCORE.DAT (read/write, deny none, so a door
// may have it open). An I/O error on an existing file is a run-time error.
HighScoreRead ReadHighScoreFile(const std::string& path, HighScoreRecord& record);

// Loads VOIBBS.DAT (read/write, exclusive); when there is none, the league
// starts afresh, dated `date` and `time`. Any other failure, a door holding
// the file among them, is a run-time error.
LeagueScoreFile LoadLeagueScoreFile(const std::string& path, std::string_view date,
                                    std::string_view time);

// Computes the integrity sum over the 100 entries, then replaces
// `program_copy` and `outgoing_copy` with the record; a failure is a
// run-time error.
void SaveLeagueScoreFile(LeagueScoreFile& league, const std::string& program_copy,
                         const std::string& outgoing_copy);
// The same for a job: a link under either name is set aside and logged
// first, and a write that finds no room ends the run as such.
void SaveLeagueScoreFile(LeagueUtility& utility, LeagueScoreFile& league,
                         const std::string& program_copy, const std::string& outgoing_copy);

// The nightly jobs number BBSs and name files by MASTIBBS.DAT: one shorter
// than its header or not whole records ends the run (fatal, exit code 2)
// before anything is written or sent, and the file is kept as it is.
void CheckBbsListWhole(LeagueUtility& utility);

// Why the file is no whole league score file (its exact record size and a
// right integrity sum), or "" when it is one.
std::string ScoreFileFault(const std::string& path);

// Copies `source` over `target` so that a reader of the target sees either
// the old file or the whole new one (a temporary file in the target's
// directory, renamed over it: a symbolic link there is replaced, never
// written through), then deletes the source. The source stays
// when anything fails. Returns 0 or a DOS error number (2 when the source
// does not exist). A source that cannot be deleted afterwards is left.
int MoveFileIntoPlace(const std::string& source, const std::string& target);


}  // namespace vek
