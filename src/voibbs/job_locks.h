// The locks a league job holds while it runs: VOIBBS.CFG of its program
// directory (one job at a time per BBS) and each working directory of
// lines 6 to 9 (one BBS per working directory: a second BBS whose
// VOIBBS.CFG names the same directories is refused while a job of the
// first runs). A lock that is held names its holder in the log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files/file_sharing.h"
#include "voibbs/league_config.h"
#include "voibbs/league_utility.h"

namespace vek {

class JobLocks {
 public:
  // Takes every lock, or ends the run with a fatal error box naming what
  // is held and by which process.
  explicit JobLocks(LeagueUtility& utility);

 private:
  std::vector<std::unique_ptr<FileLock>> locks_;
};

// A working directory of VOIBBS.CFG (line 6 to 9) as a path: absolute as it
// stands, else under `program_dir`.
std::string WorkingDirectoryPath(const std::string& program_dir, const std::string& dir);

// "process 1234 (VOIBBS) of /bbs/host, running for 3 s": the holder of a
// lock with its program directory.
std::string LockHolderText(int pid);

}  // namespace vek
