/*
 * Keeps VOIBBS jobs from sharing a program directory or a working directory, by taking a lock on
 * VOIBBS.CFG and then on each of the four configured directories. The locks are kept in the
 * JobLocks object, and a failed one is reported with its holder where that is known.
 */
#include "voibbs/job_locks.h"

#include "platform/process/process_info.h"

namespace vek {

std::string WorkingDirectoryPath(const std::string& program_dir, const std::string& dir) {
  // An absolute path stands as it is; INFILES under /bbs becomes /bbs/INFILES.
  if (!dir.empty() && dir.front() == '/') return dir;
  return WithDirSeparator(program_dir) + dir;
}

std::string LockHolderText(int pid) {
  std::string text = DescribeProcess(pid);
  const std::string dir = ProcessDirectory(pid);
  if (dir.empty()) return text;
  // The holder's program directory, between its name and its time.
  const size_t comma = text.find(", ");
  // For example, "job, 03:00" with directory /bbs becomes "job of /bbs, 03:00"; without a comma
  // the directory goes at the end.
  return comma == std::string::npos ? text + " of " + dir
                                    : text.insert(comma, " of " + dir);
}

JobLocks::JobLocks(LeagueUtility& u) {
  const std::string config = WithDirSeparator(u.ProgramDir()) + kLeagueConfigName;
  auto& own = locks_.emplace_back(std::make_unique<FileLock>(config));
  if (!own->Held()) {
    if (const int holder = LockHolder(config); holder > 0)
      u.ExplainFailure(std::string(kLeagueConfigName) + " is locked by " + LockHolderText(holder));
    u.LeagueErrorBox("Another VOIBBS job is running in this directory: try again when it ends!!!",
                     true);
  }
  const LeagueConfig& c = u.Config();
  int line = 6;
  for (const std::string* dir : {&c.InfilesDir, &c.OutfilesDir, &c.OutzipDir, &c.InzipDir}) {
    const std::string path = WorkingDirectoryPath(u.ProgramDir(), *dir);
    auto& lock = locks_.emplace_back(std::make_unique<FileLock>(path));
    if (!lock->Held()) {
      // This BBS's own jobs are kept apart by VOIBBS.CFG's lock, taken
      // first: the holder here is another BBS's.
      const int holder = LockHolder(path);
      if (holder > 0) u.ExplainFailure(path + " is locked by " + LockHolderText(holder));
      u.LeagueErrorBox(std::string(kLeagueConfigName) + " line " + std::to_string(line) + " (" +
                           *dir + ") is in use by another BBS's VOIBBS job: one BBS per "
                           "working directory!!!",
                       true);
    }
    ++line;
  }
}

}  // namespace vek
