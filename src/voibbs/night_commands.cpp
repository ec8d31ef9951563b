/*
 * Answers a night script's questions through two line callbacks and an exit code. RunNightCommand
 * hands status straight to the league status reader; routes and tonight first pass through
 * ReadSetup, which gives either a checked configuration or one problem line, and they run only
 * when that line is empty. Tonight then joins the night record the jobs have saved with the
 * messages waiting now.
 */
#include "voibbs/night_commands.h"

#include "platform/files/ascii_case.h"
#include "platform/files/files.h"
#include "transport/fido_address.h"
#include "transport/league_mail.h"
#include "voibbs/job_mail.h"
#include "voibbs/league_config.h"
#include "voibbs/league_status.h"
#include "voibbs/night_state.h"

namespace vek {
namespace {

constexpr const char* kRouteFileName = "ROUTE.CFG";

// While problem is not empty, config and routes may be only partly filled and must not be used.
struct Setup {
  LeagueConfig config;
  std::vector<RouteLine> routes;
  std::string problem;
};

Setup ReadSetup(const std::string& program_dir) {
  Setup setup;
  if (ReadLeagueConfig(program_dir + kLeagueConfigName, setup.config) != 0) {
    setup.problem = std::string(kLeagueConfigName) + " doesn't exist!! (in " + program_dir + ")";
    return setup;
  }
  for (const std::string* address : {&setup.config.OwnAddress, &setup.config.HubAddress}) {
    if (!HasNetAndNode(*address)) {
      setup.problem = "Net address \"" + Printable(*address) + "\" (VOIBBS.CFG line " +
                      (address == &setup.config.OwnAddress ? "1" : "2") +
                      ") is not in the zone:net/node form";
      return setup;
    }
  }
  // Only the host needs routes; on a node the list stays empty and that is no problem.
  if (!setup.config.IsHost()) return setup;
  const std::string path = FindFileNoCase(program_dir, kRouteFileName);
  std::string text;
  if (path.empty() || ReadWholeFile(path, text) != 0) {
    setup.problem = "ROUTE.CFG does not exist!!! (the host's list of downlinks, in " +
                    program_dir + ")";
    return setup;
  }
  setup.routes = ParseRoutes(text);
  // The first bad line ends the check, and a line's address is judged before the error its parser
  // noted.
  for (const RouteLine& route : setup.routes) {
    if (!HasNetAndNode(route.address)) {
      setup.problem = "ROUTE.CFG line " + std::to_string(route.line) + ": address \"" +
                      Printable(route.address) + "\" is not in the zone:net/node form";
    } else if (!route.error.empty()) {
      setup.problem = "ROUTE.CFG line " + std::to_string(route.line) + ": " + route.error;
    }
    if (!setup.problem.empty()) return setup;
  }
  // A host with no downlink would wait for nobody, and Tonight would then give 0 as if all mail
  // had come.
  if (setup.routes.empty()) setup.problem = "ROUTE.CFG lists no downlink";
  return setup;
}

int Routes(const Setup& setup, const std::function<void(std::string_view)>& out) {
  out("own " + setup.config.OwnAddress);
  out("hub " + setup.config.HubAddress);
  for (const RouteLine& route : setup.routes)
    out("downlink " + route.address + (route.crash ? " crash " : " hold ") + route.archive + ".VO");
  return 0;
}

int Tonight(const Setup& setup, const std::string& program_dir,
            const std::function<void(std::string_view)>& out) {
  // The mail context needs directories ending in a separator; they are added to a copy because
  // setup is const.
  LeagueConfig as_used = setup.config;
  AppendDirSeparators(as_used);
  const MailContext mail = ConfiguredMailContext(as_used, program_dir);
  std::vector<WaitingLeagueMessage> waiting;
  // With no netmail directory nothing can be waiting, so a sender is then either taken or missing.
  if (IsDirectory(as_used.NetmailDir)) waiting = WaitingLeagueMessages(mail);
  bool all = true;
  for (const TonightLine& line :
       TonightFor(ReadNightState(program_dir), setup.config, setup.routes, waiting,
                  SystemClock().Now())) {
    const char* word = line.mail == TonightMail::kTaken  ? "taken"
                       : line.mail == TonightMail::kCome ? "come"
                                                         : "missing";
    // One missing sender settles the exit code, yet the loop goes on so that each sender still
    // gets its line.
    all = all && line.mail != TonightMail::kMissing;
    out(std::string(word) + " " + line.sender + " " + Printable(line.archive));
  }
  return all ? 0 : 1;
}

}  // namespace

bool IsNightCommand(const std::vector<std::string>& params) {
  if (params.empty()) return false;
  const std::string word = UpperCase(params.front());
  return word == "ROUTES" || word == "TONIGHT" || word == "STATUS";
}

// `params` must not be empty, as IsNightCommand makes sure: the first word is read unchecked.
int RunNightCommand(const std::string& program_dir_in, const std::vector<std::string>& params,
                    const std::function<void(std::string_view line)>& out,
                    const std::function<void(std::string_view line)>& err) {
  const std::string program_dir = WithDirSeparator(program_dir_in);
  const std::string word = UpperCase(params.front());
  if (word == "STATUS") {
    const LeagueStatus status = ReadLeagueStatus(program_dir);
    const std::vector<std::string> lines = LeagueStatusLines(status);
    // When the status has an error, its lines go to `err` and the exit code is 1.
    for (const std::string& line : lines) (status.error.empty() ? out : err)(line);
    return status.error.empty() ? 0 : 1;
  }
  const Setup setup = ReadSetup(program_dir);
  if (!setup.problem.empty()) {
    err(setup.problem);
    // Not "mail missing", which is tonight's 1.
    return word == "TONIGHT" ? 2 : 1;
  }
  return word == "ROUTES" ? Routes(setup, out) : Tonight(setup, program_dir, out);
}

}  // namespace vek
