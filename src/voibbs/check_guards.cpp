/*
 * Reports what could make BBSs or jobs get in each other's way: the list's duplicates and its
 * length, the lock on VOIBBS.CFG, and working directories shared with another BBS.
 * CheckLeagueGuards runs the three checks in turn, each adding to one vector. The first speaks up
 * only on a fault, the second only while a lock is held, and the third gives an OK line only when
 * a working directory lies outside the program directory and no clash was found.
 */
#include "voibbs/check_guards.h"

#include "league/league_files.h"
#include "platform/files/files.h"
#include "platform/guards/work_dirs.h"
#include "platform/process/process_info.h"
#include "voibbs/bbs_list_faults.h"
#include "voibbs/job_locks.h"

namespace vek {
namespace {

constexpr int kFirstWorkingLine = 6;

void Ok(std::vector<CheckLine>& lines, std::string text) {
  lines.push_back({CheckKind::kOk, std::move(text)});
}

void Fail(std::vector<CheckLine>& lines, std::string text) {
  lines.push_back({CheckKind::kFail, std::move(text)});
}

void CheckBbsList(std::vector<CheckLine>& lines, const std::string& program_dir) {
  const std::string path = program_dir + kBbsListFileName;
  if (!BbsListSizeWhole(NamedFileSize(path))) return;  // its own line says why
  RecordFile file;
  std::vector<BbsListEntry> list;
  // An unreadable list ends this check without a line, as CheckBbsName reports on the same file.
  if (OpenBbsList(file, path) != 0 || ReadBbsList(file, list) != 0) return;
  file.Close();
  const std::vector<std::string> faults = DuplicateBbsFaults(list);
  for (const std::string& fault : faults) Fail(lines, fault);
  // The header is taken off: 51 records are 50 BBSs and fit, 52 records are one too many.
  const int32_t bbss = static_cast<int32_t>(list.size()) - 1;
  if (const std::string many = TooManyBbsFault(bbss); !many.empty()) Fail(lines, many);
}

void CheckJobLock(std::vector<CheckLine>& lines, const std::string& program_dir) {
  const std::string config = program_dir + kLeagueConfigName;
  const int holder = LockHolder(config);
  if (holder <= 0) return;  // no job runs now
  const ProcessState state = ReadProcessState(holder);
  const std::string head = "A VOIBBS job holds the lock on " + config + ": " + LockHolderText(holder);
  // A stopped process keeps its lock but does not move on, so later jobs would wait for something
  // that does not end by itself. A running holder is normal and gives an OK line.
  if (state.stopped) {
    Fail(lines, head + "; stopped, it keeps every later job out until it is continued "
                       "(kill -CONT " + std::to_string(holder) + ") or ended");
  } else {
    Ok(lines, head);
  }
}

// The program directories of other BBSs that a working directory lies in:
// each directory above it holding a VOIBBS.CFG other than this BBS's.
std::vector<std::string> OtherProgramDirsAbove(const std::string& dir, const std::string& own) {
  std::vector<std::string> found;
  // Both paths are resolved first, so a link or another spelling of this BBS's own directory still
  // compares equal to it and is not taken for another BBS.
  std::string at = ResolvedDirectory(dir);
  const std::string own_real = ResolvedDirectory(own);
  while (!at.empty() && at != "/") {
    // The step up comes before the test, so `dir` itself is not looked at, only what lies above
    // it.
    at = DirectoryOf(at);
    if (at.empty()) break;
    if (at != own_real && NamedFilePresent(WithDirSeparator(at) + kLeagueConfigName))
      found.push_back(at);
  }
  return found;
}

void CheckSharedDirectories(std::vector<CheckLine>& lines, const LeagueConfig& c,
                            const std::string& program_dir) {
  const std::string own_real = ResolvedDirectory(program_dir);
  const std::string* dirs[] = {&c.InfilesDir, &c.OutfilesDir, &c.OutzipDir, &c.InzipDir};
  std::vector<std::string> outside;
  bool shared = false;
  for (int i = 0; i < 4; ++i) {
    const int line = kFirstWorkingLine + i;
    const std::string path = WorkingDirectoryPath(program_dir, *dirs[i]);
    if (ResolvedDirectory(path).empty()) continue;  // missing: its own line says so
    const std::string where = std::string(kLeagueConfigName) + " line " + std::to_string(line) +
                              " (" + *dirs[i] + ")";
    // A job of another BBS working in it now.
    const int holder = LockHolder(path);
    // A holder whose process directory is this program directory belongs to this BBS, and that is
    // no clash.
    if (holder > 0 && ResolvedDirectory(ProcessDirectory(holder)) != own_real) {
      Fail(lines, where + " is locked by another BBS's job: " + LockHolderText(holder));
      shared = true;
    }
    // The lock test above applies to directories inside the program directory too; the search for
    // other BBSs' configurations is just for those outside.
    if (DirectoryHolds(program_dir, path)) continue;  // inside the program directory
    outside.push_back(std::to_string(line));
    // Another BBS whose own working directories overlap it.
    for (const std::string& other : OtherProgramDirsAbove(path, program_dir)) {
      LeagueConfig theirs;
      if (ReadLeagueConfig(WithDirSeparator(other) + kLeagueConfigName, theirs) != 0) continue;
      int their_line = kFirstWorkingLine;
      for (const std::string* their : {&theirs.InfilesDir, &theirs.OutfilesDir, &theirs.OutzipDir,
                                       &theirs.InzipDir}) {
        const std::string their_path = WorkingDirectoryPath(other, *their);
        // Both directions are tested, since either directory may lie inside the other. Directories
        // of theirs that do not exist are passed over.
        if (!ResolvedDirectory(their_path).empty() &&
            (DirectoryHolds(path, their_path) || DirectoryHolds(their_path, path))) {
          Fail(lines, where + " overlaps line " + std::to_string(their_line) + " (" + *their +
                          ") of the BBS in " + other +
                          ": two BBSs would empty and fill each other's files");
          shared = true;
        }
        // Counted for each of their four directories, the ones without a clash included, so that
        // the number stays in step with the line in their file.
        ++their_line;
      }
    }
  }
  // The line below claims that no other BBS was found, so a clash rules it out; with nothing
  // outside there is nothing to tell.
  if (shared || outside.empty()) return;
  std::string list;
  for (size_t i = 0; i < outside.size(); ++i) list += (i > 0 ? ", " : "") + outside[i];
  Ok(lines, std::string(kLeagueConfigName) + " line" + (outside.size() > 1 ? "s " : " ") + list +
                " outside the program directory: no other BBS's " + kLeagueConfigName +
                " found above them names them, and no other BBS's job works in "
                "them now (one elsewhere is seen only while its job runs)");
}

}  // namespace

std::vector<CheckLine> CheckLeagueGuards(const LeagueConfig& config, const std::string& program_dir) {
  std::vector<CheckLine> lines;
  CheckBbsList(lines, program_dir);
  CheckJobLock(lines, program_dir);
  CheckSharedDirectories(lines, config, program_dir);
  return lines;
}

}  // namespace vek
