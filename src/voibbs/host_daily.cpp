// DAILYHOST: the host ranks every BBS's daily score file into the league
// score file, closes the league's month when a new one has begun, and sends
// the result to every downlink of ROUTE.CFG.
#include <string>

#include "league/league_files.h"
#include "platform/process/program_end.h"
#include "text/format.h"
#include "transport/file_moves.h"
#include "transport/league_mail.h"
#include "voibbs/bbs_list_faults.h"
#include "voibbs/error_screen.h"
#include "voibbs/host_intake.h"
#include "voibbs/job_mail.h"
#include "voibbs/job_screen.h"
#include "voibbs/jobs.h"
#include "voibbs/league_compile.h"
#include "voibbs/night_files.h"
#include "voibbs/night_guards.h"

namespace vek {
namespace {

struct LeagueCopies {
  std::string program;   // the door's VOIBBS.DAT
  std::string outgoing;  // the copy in OUTFILES that goes to the downlinks
};

// The day the night works for: today, or the league file's date when the
// clock stands before it. A clock stepped back across a month's end must
// not close the month again (last month's winner would be lost), nor date
// the league file back so that the next night closes it once more; the
// step back is logged and the night goes on as for the file's day.
std::string LeagueToday(LeagueUtility& u, const LeagueScoreFile& league) {
  const std::string today = DateText(u.GetClock());
  const int64_t clock = DateOrder(today);
  const int64_t file = DateOrder(league.Date);
  if (clock < 0 || file < 0 || clock >= file) return today;
  u.WriteLeagueLog("The clock's date " + today + " is earlier than " + kLeagueScoreFileName +
                   "'s " + league.Date + ": the clock stepped back; no month is closed, the "
                   "night goes on as for " + league.Date);
  return league.Date;
}

LeagueScoreFile Load(LeagueUtility& u, const LeagueCopies& copies) {
  const DateTime now = u.GetClock().Now();
  return LoadLeagueScoreFile(copies.program, DateText(now), HourMinuteText(now));
}

// Ends the league's month, removes last month's daily score files and
// writes the host's own for the new month.
void HostMonthlyMaintenance(LeagueUtility& u, JobScreen& screen, LeagueScoreFile& league,
                            const LeagueCopies& copies, const std::string& infiles) {
  screen.Line(9, "Performing Monthly Maintenance.....");
  u.WriteLeagueLog("Performing HOST monthly maintenance");
  // Emptying a directory that holds the door's own would take its data;
  // the month stays open until INFILES is one of its own.
  if (DirectoryHolds(infiles, u.ProgramDir())) {
    u.LeagueErrorBox(infiles + " holds the program directory: nothing deleted!!!", true);
  }
  // Last month's daily files go and the host's own for the new month is
  // written before the closed month is: a run killed before that write does
  // all of it again, one killed after it finds the month closed, so the
  // month is closed once and no file taken in the new month is lost. The
  // closed month is dated today for that reason.
  DeleteFilesInTree(infiles);
  NodeDaily(u, false);
  EndLeagueMonth(league);
  const DateTime now = u.GetClock().Now();
  league.Date = DateText(now);
  league.Time = HourMinuteText(now);
  screen.Line(10, "All Done With Monthly Maintenance!!!");
  SaveLeagueScoreFile(u, league, copies.program, copies.outgoing);
}

// A league score file that is short or fails its integrity sum is kept
// aside; the standings are built again from the daily files in INFILES.
void SetDamagedLeagueFileAside(LeagueUtility& u, const LeagueCopies& copies) {
  if (!NamedFilePresent(copies.program)) return;
  const std::string fault = ScoreFileFault(copies.program);
  if (fault.empty()) return;
  const SetAsideResult kept =
      SetAsideDamaged(copies.program, [](const std::string&) { return true; });
  if (kept.outcome != SetAside::kMoved) CheckIo(kept.error != 0 ? kept.error : 5);
  u.WriteLeagueLog(std::string(kLeagueScoreFileName) + " " + fault + ": kept as " + kept.kept_as +
                   ", the standings are rebuilt from the daily score files in " +
                   u.Config().InfilesDir);
}

// Every BBS's daily score file in INFILES, BBS 1 first, into the working
// list; a missing one is skipped. Gives the number of files taken in.
int CollectDailyFiles(LeagueUtility& u, LeagueCompilation& compile, LeagueScoreFile& league,
                       const std::string& infiles, int32_t bbs_count, const std::string& today) {
  int collected = 0;
  for (int32_t i = 1; i <= bbs_count; ++i) {
    const std::string name = DailyScoreFileName(i);
    if (!NamedFilePresent(infiles + name)) continue;
    DailyScoreFile daily;
    const int err = ReadDailyScoreFile(infiles + name, daily);
    if (err == 100) {
      // Shorter than a record: a node's file damaged on its way.
      u.LeagueErrorBox(name + " is damaged and was left out!");
      continue;
    }
    CheckIo(err);
    // A BBS's file carries its own players only.
    int others = 0;
    for (LeagueEntry& entry : daily.Entries) {
      if (!IsEmptyEntry(entry) && entry.LeagueNumber != i) {
        entry = LeagueEntry{};
        ++others;
      }
    }
    if (others > 0) {
      u.WriteLeagueLog(name + ": " + std::to_string(others) + " entries not numbered " +
                       std::to_string(i) + " were left out");
    }
    if (!compile.Add(daily, today, league)) {
      u.WriteLeagueLog("Only 50 BBSs fit the league: " + name + " and later left out");
      return collected;
    }
    ++collected;
  }
  return collected;
}

// The job's line in the log: what was ranked, taken and sent.
std::string HostDailyDone(const LeagueScoreFile& league, int daily_files,
                          const std::vector<std::string>& taken,
                          const std::vector<RouteLine>& sent) {
  int players = 0;
  for (const LeagueEntry& entry : league.Entries) players += IsEmptyEntry(entry) ? 0 : 1;
  std::string text = "Host daily: VOIBBS.DAT written with " +
                     Counted(static_cast<size_t>(players), "player", "players") + " from " +
                     Counted(static_cast<size_t>(daily_files), "daily score file", "daily score files") +
                     "; " + TakenText(taken) + "; sent to " +
                     Counted(sent.size(), "downlink", "downlinks");
  for (size_t i = 0; i < sent.size(); ++i)
    text += (i == 0 ? ": " : ", ") + sent[i].address + " (" + sent[i].archive + ".VO)";
  return text;
}

}  // namespace

void HostDaily(LeagueUtility& u) {
  OperationScope op(operation::kHostDaily);
  JobScreen screen(u, true);
  CheckBbsListWhole(u);
  CheckBbsListUnique(u);
  const int32_t bbs_count = u.BbsList().RecordCount() - 1;
  const std::string infiles = LeagueDirPath(u, u.Config().InfilesDir);
  const LeagueCopies copies{u.ProgramDir() + kLeagueScoreFileName,
                            LeagueDirPath(u, u.Config().OutfilesDir) + kLeagueScoreFileName};
  LeagueCompilation compile;

  screen.Box("[ Daily Host Maintenance ]");
  screen.Line(7, "Performing Daily Host Maintenance....Please Wait.");
  screen.Line(8, "Checking for Monthly Maintenance....Please Wait.");
  u.WriteLeagueLog("Performing daily host maintenance");

  op.Step(1);
  // The files the night rewrites or adds to are its own, never what a link
  // planted under their names points to.
  for (const std::string& path : {copies.program, u.ProgramDir() + kDailySourcesName})
    SetPlantedLinkAside(u, path);
  SetDamagedLeagueFileAside(u, copies);
  LeagueScoreFile league = Load(u, copies);
  const std::string today = LeagueToday(u, league);
  if (IsNewLeagueMonth(league, today)) {
    op.Step(2);
    HostMonthlyMaintenance(u, screen, league, copies, infiles);
  }
  op.Step(3);
  league = Load(u, copies);

  screen.Line(11, "Compliling Node Scores.....");
  u.WriteLeagueLog("Compiling node scores");
  std::vector<std::string> taken;
  {
    op.Step(4);
    ChildOutputWindow window(u);
    ScanLeagueMail(JobMailContext(u, &window), "VO", &taken);
  }
  op.Step(5);
  const int daily_files = CollectDailyFiles(u, compile, league, infiles, bbs_count, today);

  screen.Box("[ Daily Host Maintenance ]");
  screen.Line(12, "Sorting Node Scores.....");
  compile.Sort();

  op.Step(6);
  screen.Line(14, "Rewriting Master Score File.....");
  const DateTime now = u.GetClock().Now();
  compile.Publish(league, today, HourMinuteText(now));
  SaveLeagueScoreFile(u, league, copies.program, copies.outgoing);

  op.Step(7);
  screen.Box("[ Daily Host Maintenance ]");
  screen.Line(15, "Creating New Netmail Messages For Downlinks.....");
  std::vector<RouteLine> sent;
  {
    ChildOutputWindow window(u);
    sent = ProcessRoutes(JobMailContext(u, &window), "VO");
  }
  u.WriteLeagueLog(HostDailyDone(league, daily_files, taken, sent));
  screen.PressAnyKey();
}

}  // namespace vek
