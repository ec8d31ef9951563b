#include "voibbs/utility_frame.h"

#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "league/league_files.h"
#include "platform/files/files.h"
#include "platform/guards/work_dirs.h"
#include "platform/process/program_end.h"
#include "text/format.h"
#include "voibbs/admin.h"
#include "voibbs/error_screen.h"
#include "voibbs/job_locks.h"
#include "voibbs/jobs.h"
#include "voibbs/night_jobs.h"

namespace vek {
namespace {

// Run-time error numbers for failures nothing foresaw.
constexpr int kHeapOverflow = 203;
constexpr int kGeneralFault = 216;

// Reads VOIBBS.CFG from the program directory; a missing file ends the run.
void ReadConfig(LeagueUtility& u) {
  LeagueConfig config;
  const int err = ReadLeagueConfig(kLeagueConfigName, config);
  if (err == 2 || err == 3) {
    const std::string message = std::string(kLeagueConfigName) + " doesn't exist!!  Aborting...";
    u.WriteAt(1, 1, 0x07, message);
    u.Present();
    u.AddClosingLine(message);
    u.AddClosingLine("");
    u.WriteLeagueLog(message, true);
  }
  CheckIo(err);
  u.SetConfig(config);
  u.WriteLeagueLog(std::string(61, '='));
  u.WriteLeagueLog(std::string("Read ") + kLeagueConfigName + " successfully");
}

// The directories of lines 4 to 9 must exist; the first missing one ends the run.
void CheckDirectories(LeagueUtility& u) {
  const LeagueConfig& c = u.Config();
  // An empty line names no directory (the current one is not meant).
  if (c.NetmailDir.empty() || !IsDirectory(c.NetmailDir)) {
    u.LeagueErrorBox("Netmail Directory " + c.NetmailDir + " does not exist!!!", true);
  }
  if (c.InboundDir.empty() || !IsDirectory(c.InboundDir)) {
    u.LeagueErrorBox("Incoming File Directory " + c.InboundDir + " does not exist!!!", true);
  }
  // These lie in the program directory; an absolute path is taken as it stands.
  for (const std::string* dir : {&c.InfilesDir, &c.OutfilesDir, &c.OutzipDir, &c.InzipDir}) {
    const std::string path =
        !dir->empty() && dir->front() == '/' ? *dir : u.ProgramDir() + "/" + *dir;
    // An empty line names no directory of its own (it would become "/"),
    // and the nightly jobs empty INFILES and OUTFILES.
    if (dir->empty() || !IsDirectory(path)) {
      u.LeagueErrorBox(path + " Directory does not exist!!!", true);
    }
  }
}

// The working directories of lines 6 to 9 are emptied and written by the
// nightly jobs: the first that holds data ends the run before anything is
// touched.
void CheckWorkingDirectories(LeagueUtility& u) {
  const std::vector<std::string> faults = WorkingDirectoryFaults(u.Config(), u.ProgramDir());
  if (!faults.empty()) u.LeagueErrorBox(faults.front(), true);
}

// What runs killed part way left in the working directories: temporary
// files, the packers' folders, a message not yet given its name.
void RemoveKilledRunLeftovers(LeagueUtility& u) {
  const LeagueConfig& c = u.Config();
  const std::vector<std::string> prefixes = {".unpack-", ".pkunzip-", ".pkzip-", ".vek-message-"};
  RemoveLeftovers(u.ProgramDir(), prefixes);
  for (const std::string* dir : {&c.InfilesDir, &c.OutfilesDir, &c.OutzipDir, &c.InzipDir}) {
    RemoveLeftovers(!dir->empty() && dir->front() == '/' ? *dir : u.ProgramDir() + *dir, prefixes);
  }
  RemoveLeftovers(c.NetmailDir, {".vek-message-"});
}

void OpenBbsListForRun(LeagueUtility& u) {
  const std::string path = u.ProgramDir() + kBbsListFileName;
  // Found without regard to letter case, as the open finds it: a BBS list
  // named mastibbs.dat is opened, never made again over the sysop's.
  if (NamedFilePresent(path)) {
    CheckIo(OpenBbsList(u.BbsList(), path));
  } else {
    CheckIo(CreateBbsList(u.BbsList(), path));
  }
}

void ShowUsage(LeagueUtility& u) {
  u.ResetScreen();
  u.Beep();
  for (const std::string& line : UsageLines()) u.AddClosingLine(line);
}

int Run(LeagueUtility& u, const std::vector<std::string>& params) {
  OperationScope op(operation::kStartup);
  u.ResetScreen();
  ReadConfig(u);
  CheckDirectories(u);
  CheckWorkingDirectories(u);
  const std::string command = params.empty() ? std::string() : UpperCase(params.front());
  // The jobs empty, fill and replace the league's files: two at once in one
  // program directory (a scheduler's run beside the sysop's) would delete
  // each other's work, so the second is refused. VOIBBS.CFG, which every run
  // reads, carries the lock.
  // Each working directory is locked too, so that two BBSs never share one.
  std::optional<JobLocks> job_locks;
  if (command == "RESET" || command == "DAILY" || command == "INCOMING" || command == "DAILYHOST")
    job_locks.emplace(u);
  LeagueConfig config = u.Config();
  AppendDirSeparators(config);
  u.SetConfig(config);
  u.SetProgramDir(WithDirSeparator(u.ProgramDir()));
  RemoveKilledRunLeftovers(u);
  DrawMainScreen(u);
  op.Step(1);
  OpenBbsListForRun(u);

  if (command.empty()) {
    AdminMenu(u);
  } else if (command == "RESET") {
    ResetLeague(u);
  } else if (command == "DAILY") {
    // The night's record (VOIBBS.NIT): DAILY opens the night, INCOMING
    // (a node) and DAILYHOST (the host) close it when they end.
    if (u.Config().IsHost()) {
      OpenHostNight(u);
    } else {
      OpenNodeNight(u);
    }
    NodeDaily(u, true, true);
  } else if (command == "INCOMING") {
    Incoming(u);
    if (!u.Config().IsHost()) CloseNodeNight(u);
  } else if (command == "DAILYHOST") {
    HostDaily(u);
    CloseHostNight(u);
  } else {
    ShowUsage(u);
    return 1;
  }
  u.ResetScreen();
  return 0;
}

// The error screen and its log lines; a failure while logging them leaves
// the screen as it is.
void ReportRuntimeError(LeagueUtility& u, int code, const ErrorSite& site) {
  try {
    ShowRuntimeErrorScreen(u, code, site);
  } catch (const ProgramEnd&) {
  }
}

}  // namespace

const std::vector<std::string>& UsageLines() {
  static const std::vector<std::string> lines = {
      "",
      "VOIBBS v1.0",
      "Vek Oil InterBBS Utility",
      "",
      "Usage:  VOIBBS [reset] [daily] [dailyhost] [incoming]",
      "",
      "Use VOIBBS to use the menu facilty",
      "",
      "To use in command mode, use RESET, DAILY, INCOMING or DAILYHOST as the command",
      "line parameters.",
      "  RESET      to reset the league files",
      "  DAILY      to process the daily score file (for a node)",
      "  INCOMING   to process incoming daily score file (from your hub)",
      "  DAILYHOST  for the host BBS to process ALL daily score files",
  };
  return lines;
}

LeagueRunEnd RunLeagueUtility(LeagueUtility& u, const std::vector<std::string>& params) {
  LeagueRunEnd end;
  try {
    end.code = Run(u, params);
  } catch (const ProgramEnd& e) {
    end.code = e.Code();
    end.runtime_error = e.IsRuntimeError();
    if (!end.runtime_error) u.ResetScreen();
  } catch (const std::bad_alloc&) {
    end = {kHeapOverflow, true};
  } catch (const std::exception&) {
    end = {kGeneralFault, true};
  }
  if (end.runtime_error) ReportRuntimeError(u, end.code, CurrentErrorSite());
  u.BbsList().Close();
  return end;
}

}  // namespace vek
