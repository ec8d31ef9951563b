/*
 * Builds the report of VOIBBS check as a list of lines and prints it. RunLeagueCheck hands PATH to
 * CheckLeagueTree, which reads VOIBBS.CFG first, since the later checks work from it, and returns
 * at once if that fails. The checks then run one after another and put their lines into one
 * Report; a fault in one does not end the run. The routes that CheckRoutes gives go on to the
 * archive paths and the links. The exit code comes from the kinds of the lines alone.
 */
#include "voibbs/check.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "league/league_files.h"
#include "platform/files/ascii_case.h"
#include "platform/files/file_identity.h"
#include "platform/files/files.h"
#include "records/high_scores.h"
#include "transport/fido_address.h"
#include "transport/league_mail.h"
#include "transport/mail_context.h"
#include "transport/netmail_message.h"
#include "transport/programs.h"
#include "voibbs/check_links.h"
#include "voibbs/check_guards.h"
#include "voibbs/job_mail.h"
#include "voibbs/league_config.h"
#include "voibbs/league_compile.h"

namespace vek {
namespace {

constexpr const char* kRouteFileName = "ROUTE.CFG";

// Keeps the lines in the order they are added, which is also the order they are printed in.
// Lines() moves the vector out and can be called only on an rvalue, as std::move(report).Lines(),
// so the report is spent after it.
class Report {
 public:
  void Ok(std::string text) { lines_.push_back({CheckKind::kOk, std::move(text)}); }
  void Warn(std::string text) { lines_.push_back({CheckKind::kWarn, std::move(text)}); }
  void Fail(std::string text) { lines_.push_back({CheckKind::kFail, std::move(text)}); }
  void Add(CheckLine line) { lines_.push_back(std::move(line)); }
  std::vector<CheckLine> Lines() && { return std::move(lines_); }

 private:
  std::vector<CheckLine> lines_;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// What setup fills a new BBS's fields with: no league's values.
constexpr std::string_view kPlaceholderBbsName = "Your BBS name";

void CheckAddresses(Report& report, const LeagueConfig& config) {
  bool ok = true;
  for (const std::string* address : {&config.OwnAddress, &config.HubAddress}) {
    // The pointer, not the text, tells which line of VOIBBS.CFG is meant, so the number is right
    // even if both fields hold the same address.
    const std::string line = address == &config.OwnAddress ? "1" : "2";
    if (!HasNetAndNode(*address)) {
      report.Fail("Net address " + Quoted(*address) + " (VOIBBS.CFG line " + line +
                  ") is not in the zone:net/node form");
      // The numbers are looked at only once the form is right. Both must be 0 to count as the
      // placeholder: node 0 of a net other than 0 passes.
      ok = false;
    } else if (const HeaderNetNode at = HeaderAddress(*address); at.net == 0 && at.node == 0) {
      // 0:0000/0000, setup's placeholder: no node's address.
      report.Fail("Net address " + Quoted(*address) + " (VOIBBS.CFG line " + line +
                  ") is no FidoNet node: enter the league's address in setup");
      ok = false;
    }
  }
  // The OK line speaks of both addresses at once, so one bad address is enough to leave it out.
  if (!ok) return;
  report.Ok("VOIBBS.CFG: this BBS is " + config.OwnAddress +
            (config.IsHost() ? ", the host" : ", a node of the hub " + config.HubAddress));
}

// A working directory's name that is a symbolic link (someone who could
// write to the program directory may have planted it there).
bool IsLinkedDirectory(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return EntryKindOf(path) == EntryKind::kLink;
}

// Lines 4 to 9: there, a directory, and open to the jobs' new files.
void CheckDirectories(Report& report, const LeagueConfig& config, const MailContext& mail) {
  struct Dir {
    int line;
    const std::string& value;
    std::string path;
    std::string missing;  // the start-up's own words
  };
  const Dir dirs[] = {
      {4, config.NetmailDir, config.NetmailDir,
       "Netmail Directory " + config.NetmailDir + " does not exist!!!"},
      {5, config.InboundDir, config.InboundDir,
       "Incoming File Directory " + config.InboundDir + " does not exist!!!"},
      {6, config.InfilesDir, InProgramDir(mail, config.InfilesDir), ""},
      {7, config.OutfilesDir, InProgramDir(mail, config.OutfilesDir), ""},
      {8, config.OutzipDir, InProgramDir(mail, config.OutzipDir), ""},
      {9, config.InzipDir, InProgramDir(mail, config.InzipDir), ""},
  };
  for (const Dir& d : dirs) {
    const std::string where = " (VOIBBS.CFG line " + std::to_string(d.line) + ")";
    // The tests go from the coarsest to the finest and stop at the first that fails, so a
    // directory gets exactly one line. An empty value is a fault by itself, whatever path was made
    // from it.
    if (d.value.empty() || !IsDirectory(d.path)) {
      report.Fail((d.missing.empty() ? d.path + " Directory does not exist!!!" : d.missing) +
                  where);
    } else if (d.line >= 6 && IsLinkedDirectory(d.path)) {
      report.Fail(d.path + " is a symbolic link" + where +
                  ": the jobs would empty the directory it leads to; make it a directory of "
                  "its own");
    } else if (!IsWritableDirectory(d.path)) {
      report.Fail(d.path + " is not writable for this user" + where);
    } else {
      report.Ok(d.path + " exists and is writable" + where);
    }
  }
}

// Lines 6 to 9 as the start-up takes them: none may hold the data of
// another directory, since the jobs empty them.
void CheckWorkingDirectories(Report& report, const LeagueConfig& config,
                             const std::string& program_dir) {
  // The faults come as finished sentences, one FAIL each; the OK line covers the four directories
  // together and so needs an empty list.
  const std::vector<std::string> faults = WorkingDirectoryFaults(config, program_dir);
  for (const std::string& fault : faults) report.Fail(fault);
  if (faults.empty()) {
    report.Ok("VOIBBS.CFG lines 6 to 9 hold neither each other nor the program, netmail or "
              "incoming file directory");
  }
}

// The archive paths the night writes into message subjects: the node's
// own, or every downlink's on the host.
void CheckArchivePaths(Report& report, const LeagueConfig& config, const MailContext& mail,
                       const std::vector<RouteLine>& routes) {
  // The archive name is joined to this text directly, so the configuration passed in must already
  // have its directory separators; CheckLeagueTree passes the copy that has them.
  const std::string outzip = InProgramDir(mail, config.OutzipDir);
  std::vector<std::string> paths;
  if (config.IsHost()) {
    // Routes that CheckRoutes found fault with are still in the list, so their paths are measured
    // too.
    for (const RouteLine& route : routes) paths.push_back(outzip + route.archive + ".VO");
  } else {
    paths.push_back(outzip + TransferArchiveName(config.OwnAddress, "VO"));
  }
  if (paths.empty()) return;  // nothing to send: ROUTE.CFG's line says so
  // Measuring the longest path is enough: if it fits, the shorter ones do. Of several equally long
  // ones, max_element gives the first. A path of exactly kMaxSubject characters still fits.
  const std::string longest = *std::max_element(
      paths.begin(), paths.end(),
      [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  if (longest.size() > kMaxSubject) {
    report.Fail("Attachment path " + longest + " is longer than " + std::to_string(kMaxSubject) +
                " characters: move the league directories to a shorter path");
  } else {
    report.Ok("Attachment path " + longest + " fits a message subject (" +
              std::to_string(longest.size()) + " of " + std::to_string(kMaxSubject) +
              " characters)");
  }
}

// Looks for two pairs of programs, since one runs the other: PKZIP and PKUNZIP with the program
// directory in the search, then the zip and unzip they call, along PATH alone. A FAIL names the
// places searched, so that the sysop can see where a program would have been found.
void CheckPrograms(Report& report, const std::string& program_dir, std::string_view path_list) {
  for (const char* name : {"PKZIP", "PKUNZIP"}) {
    const std::string packers = PackerPathList(path_list);
    const std::string found = FindProgram(name, program_dir, packers);
    if (found.empty()) {
      report.Fail(std::string(name) + " was not found: looked for " +
                  ProgramSearchFor(name, program_dir, packers).Text());
    } else {
      report.Ok(std::string(name) + " found: " + found);
    }
  }
  // The PKZIP and PKUNZIP built with this utility pack and unpack with Info-ZIP.
  for (const char* name : {"zip", "unzip"}) {
    const std::string found = FindOnPath(name, path_list);
    if (found.empty()) {
      // The directories of PATH, each once (the first of the search is the current one).
      const ProgramSearch search = ProgramSearchFor(name, "", path_list);
      std::string dirs;
      // The separator depends on i being above 1, not above 0, because the list starts at index 1.
      for (size_t i = 1; i < search.dirs.size(); ++i) dirs += (i > 1 ? ", " : "") + search.dirs[i];
      report.Fail(std::string(name) + " (Info-ZIP), which PK" + UpperCase(name) +
                  " runs, was not found along PATH in " + dirs);
    } else {
      report.Ok(std::string(name) + " found: " + found);
    }
  }
}

void CheckHighScores(Report& report, const std::string& program_dir) {
  // A negative size means that there is no such file, which has its own message. A file longer
  // than one record passes; only a shorter one is called damaged.
  const int64_t size = NamedFileSize(program_dir + kHighScoreFileName);
  if (size < 0) {
    report.Fail(
        "High Score File HISCORE.DAT not found! (the door makes it when its first caller comes "
        "in)");
  } else if (size < kHighScoreRecordSize) {
    report.Fail("High Score File HISCORE.DAT is damaged! (" + std::to_string(size) +
                " bytes, shorter than its record of " + std::to_string(kHighScoreRecordSize) + ")");
  } else {
    report.Ok("HISCORE.DAT is there (" + std::to_string(size) + " bytes)");
  }
}

void CheckBbsName(Report& report, const LeagueConfig& config, const std::string& program_dir) {
  // Setup's placeholder is told by itself and ends this check: looking it up in MASTIBBS.DAT would
  // only add a second line for the same cause.
  if (config.BbsName == kPlaceholderBbsName) {
    report.Fail("BBS name " + Quoted(config.BbsName) +
                " (VOIBBS.CFG line 10) is setup's placeholder: enter your BBS's name in setup");
    return;
  }
  const std::string list = program_dir + kBbsListFileName;
  const OwnLeagueNumber own = FindOwnLeagueNumberInFile(list, config.BbsName);
  const int64_t size = NamedFileSize(list);
  // One record is the header and is taken off: a file of 13 whole records holds 12 BBSs. A missing
  // file counts as 0, so that its negative size is not divided.
  const int64_t bbss = size < 0 ? 0 : size / static_cast<int64_t>(kBbsListEntrySize) - 1;
  // The order matters: a file that cannot be read, is damaged or is missing also yields no number,
  // so those causes are told before the name is blamed. The number is text, and "0" stands for a
  // name not found in the list.
  if (own.DosError != 0) {
    report.Fail("MASTIBBS.DAT cannot be read (DOS error " + std::to_string(own.DosError) + ")");
  } else if (size >= 0 && !BbsListSizeWhole(size)) {
    report.Fail(std::string(kBbsListFileName) + " is damaged: " + std::to_string(size) +
                " bytes are not whole " + std::to_string(kBbsListEntrySize) +
                "-byte records with the header first!!!");
  } else if (size < 0) {
    report.Fail(std::string(kBbsListMissingMessage) +
                " (every BBS of the league needs the host's copy)");
  } else if (own.Number == "0") {
    report.Fail(std::string(kBbsNotInListMessage) + " " + Quoted(config.BbsName) +
                " (VOIBBS.CFG line 10) is not among the " +
                std::to_string(std::max<int64_t>(bbss, 0)) + " BBSs of MASTIBBS.DAT");
  } else {
    report.Ok("BBS name " + Quoted(config.BbsName) + " is BBS " + own.Number + " of " +
              std::to_string(bbss) + " in MASTIBBS.DAT");
  }
}

// ROUTE.CFG line by line, as the host's night reads it; gives its downlinks.
std::vector<RouteLine> CheckRoutes(Report& report, const std::string& program_dir) {
  std::vector<RouteLine> routes;
  const std::string path = FindFileNoCase(program_dir, kRouteFileName);
  std::string text;
  // An empty path means that no file of that name was found in any letter case, and it is tested
  // first so that nothing is read then. An unreadable file gets the same line, and the empty list
  // goes back to the caller.
  if (path.empty() || ReadWholeFile(path, text) != 0) {
    report.Fail("ROUTE.CFG does not exist!!! (the host's list of downlinks, in " + program_dir +
                ")");
    return routes;
  }
  std::vector<std::string> problems;
  std::vector<std::pair<std::string, int>> archives;  // upper-cased name, line
  // Line by line as the night reads them (CR, LF or CR LF ends a line).
  for (const RouteLine& route : ParseRoutes(text)) {
    const std::string where = "ROUTE.CFG line " + std::to_string(route.line) + ": ";
    if (!HasNetAndNode(route.address)) {
      problems.push_back(where + "address " + Quoted(route.address) +
                         " is not in the zone:net/node form");
    } else if (!route.error.empty()) {
      problems.push_back(where + route.error);
    } else {
      // Names are compared in upper case, so two names that differ only in letter case count as
      // one.
      const std::string key = UpperCase(route.archive);
      auto same = std::find_if(archives.begin(), archives.end(),
                               [&](const auto& a) { return a.first == key; });
      if (same != archives.end()) {
        problems.push_back(where + "archive name " + Quoted(route.archive) + " is line " +
                           std::to_string(same->second) +
                           "'s too: one downlink's mailer would take the other's archive");
      }
      archives.emplace_back(key, route.line);
    }
    // Faulty routes are returned as well, with their error text still in them; LinkAddresses
    // relies on that text to skip them.
    routes.push_back(route);
  }
  if (!problems.empty()) {
    // One problem is enough to drop the summary of downlinks, so the OK line below always
    // describes a file without faults found here.
    for (std::string& problem : problems) report.Fail(std::move(problem));
  } else if (routes.empty()) {
    report.Fail("ROUTE.CFG lists no downlink: the league score file would go to no one");
  } else {
    std::string text_of = "ROUTE.CFG: " + std::to_string(routes.size()) +
                          (routes.size() == 1 ? " downlink (" : " downlinks (");
    for (size_t i = 0; i < routes.size(); ++i) {
      text_of += (i > 0 ? ", " : "") + routes[i].address + " " + routes[i].archive + ".VO " +
                 (routes[i].crash ? "crash" : "hold");
    }
    report.Ok(text_of + ")");
  }
  return routes;
}

void CheckWaitingMail(Report& report, const MailContext& mail) {
  const std::vector<WaitingLeagueMessage> waiting = WaitingLeagueMessages(mail);
  bool ok = true;
  for (const WaitingLeagueMessage& message : waiting) {
    // A message whose attachment has come is as it should be and gets no line of its own, just its
    // place in the count below.
    if (message.attachment_here) continue;
    // The night still runs: its INCOMING takes it once the file comes, or
    // sets it aside after 7 days.
    ok = false;
    report.Warn("League message " + message.message_path + " names " + message.attachment +
                ", which is not in " + mail.inbound_dir +
                ": the night's scan leaves it, and sets it aside after 7 days");
  }
  // With no messages at all this is still an OK line, "0 league messages wait here"; the singular
  // is for exactly one.
  if (ok) {
    report.Ok(std::to_string(waiting.size()) +
              (waiting.size() == 1 ? " league message waits" : " league messages wait") +
              " here, none without its attachment");
  }
}

void CheckLeagueScores(Report& report, const std::string& program_dir) {
  std::string bytes;
  const std::string path = program_dir + kLeagueScoreFileName;
  // A file that is there but cannot be read gets the same line as one that is missing.
  if (!NamedFilePresent(path) || ReadWholeFile(path, bytes) != 0) {
    report.Fail(
        "VOIBBS.DAT not found: the door's league scores say \"InterBBS Score File Not "
        "Found\" (run VOIBBS reset once)");
    return;
  }
  std::optional<LeagueScoreFile> league = DecodeLeagueScoreFile(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  // The sum can be computed only from a decoded record, so the length is settled first. The second
  // message gives both the stored and the computed sum, to show how they differ.
  if (!league) {
    report.Fail("VOIBBS.DAT is " + std::to_string(bytes.size()) + " bytes, not one record of " +
                std::to_string(kLeagueScoreFileSize) + ": the door cannot show it");
  } else if (!IntegrityOk(*league)) {
    report.Fail("VOIBBS.DAT's integrity sum does not hold (stored " +
                std::to_string(league->IntegritySum) + ", computed " +
                std::to_string(LeagueIntegritySum(league->Entries)) +
                "): the door will not show it");
  } else {
    report.Ok("VOIBBS.DAT is whole (" + std::to_string(kLeagueScoreFileSize) +
              " bytes, its integrity sum holds), compiled " + league->Date + " " + league->Time);
  }
}

}  // namespace

std::vector<CheckLine> CheckLeagueTree(const std::string& program_dir_in,
                                       std::string_view path_list) {
  Report report;
  const std::string program_dir = WithDirSeparator(program_dir_in);
  LeagueConfig config;
  const int err = ReadLeagueConfig(program_dir + kLeagueConfigName, config);
  // DOS errors 2 and 3 are file not found and path not found. Other errors mean that the file is
  // there in some form but could not be read, so they get a line with their number.
  if (err == 2 || err == 3) {
    report.Fail(std::string(kLeagueConfigName) + " doesn't exist!! (in " + program_dir + ")");
    return std::move(report).Lines();
  }
  if (err != 0) {
    report.Fail(std::string(kLeagueConfigName) + " cannot be read (DOS error " +
                std::to_string(err) + ")");
    return std::move(report).Lines();
  }
  // Two copies are kept on purpose. `config` stays as the file has it, for the checks that quote
  // it to the sysop or take it without separators; `as_used` has the separators added, for joining
  // file names to its directories.
  LeagueConfig as_used = config;
  AppendDirSeparators(as_used);
  const MailContext mail = ConfiguredMailContext(as_used, program_dir);

  CheckAddresses(report, config);
  CheckDirectories(report, config, mail);
  // Only once every directory is there: a missing one has its own line.
  bool all_there = true;
  for (const std::string* dir : {&as_used.NetmailDir, &as_used.InboundDir, &config.InfilesDir,
                                 &config.OutfilesDir, &config.OutzipDir, &config.InzipDir}) {
    if (dir->empty() || !IsDirectory(InProgramDir(mail, *dir))) all_there = false;
  }
  if (all_there) CheckWorkingDirectories(report, config, program_dir);
  std::vector<RouteLine> routes;
  // On a node the list stays empty, and the checks that take it go by the node's own address or
  // its hub instead.
  if (config.IsHost()) routes = CheckRoutes(report, program_dir);
  CheckArchivePaths(report, as_used, mail, routes);
  CheckPrograms(report, program_dir_in, path_list);
  CheckHighScores(report, program_dir);
  CheckBbsName(report, config, program_dir);
  // Looking for waiting mail needs both directories, the one for the messages and the one for
  // their attachments. If either is missing, CheckDirectories has already said so.
  if (IsDirectory(as_used.NetmailDir) && IsDirectory(as_used.InboundDir))
    CheckWaitingMail(report, mail);
  CheckLeagueScores(report, program_dir);
  std::vector<CheckLine> links = CheckLeagueLinks(config, program_dir, routes);
  if (all_there) {
    for (CheckLine& line : CheckSetAside(mail)) links.push_back(std::move(line));
  }
  for (CheckLine& line : links) report.Add(std::move(line));
  // This empties the report, so the guards' lines, which come last, are added to the vector itself
  // and not to `report`.
  std::vector<CheckLine> lines = std::move(report).Lines();
  for (CheckLine& line : CheckLeagueGuards(config, program_dir)) lines.push_back(std::move(line));
  return lines;
}

std::string CheckLineText(const CheckLine& line) {
  switch (line.kind) {
    case CheckKind::kOk: return "OK    " + line.text;
    case CheckKind::kWarn: return "WARN  " + line.text;
    case CheckKind::kFail: break;
  }
  // FAIL stands after the switch so that the function returns on each path; a kind outside the
  // three named ones would read as FAIL too, not as OK.
  return "FAIL  " + line.text;
}

bool IsCheckCommand(const std::vector<std::string>& params) {
  // The emptiness test must come first, since front() on an empty vector is undefined. Later
  // parameters are not looked at.
  return !params.empty() && UpperCase(params.front()) == "CHECK";
}

int RunLeagueCheck(const std::string& program_dir,
                   const std::function<void(std::string_view line)>& out) {
  // getenv gives null when PATH is not set, and a string_view cannot be made from null, so an
  // empty list stands in for it.
  const char* path = std::getenv("PATH");
  bool failed = false;
  // The whole report is built before the first line is written, so `out` sees nothing until the
  // last check is done.
  for (const CheckLine& line : CheckLeagueTree(program_dir, path ? path : "")) {
    out(CheckLineText(line));
    failed = failed || line.kind == CheckKind::kFail;
  }
  return failed ? 1 : 0;
}

}  // namespace vek
