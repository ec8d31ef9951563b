// Drives the league mail operations from the command line, for the
// end-to-end test of the mail chain:
//
//   league_mail_tool DIR send ARCHIVE DESTINATION crash|hold [delete]
//   league_mail_tool DIR routes [EXT]
//   league_mail_tool DIR scan [EXT]
//
// DIR is the program directory (the tool runs there); its VOIBBS.CFG gives
// lines 1 to 9. Log lines print as "LOG: ...", window text as it comes, a
// cleared window as "[clear]"; scan prints "FOUND" or "NONE" at the end.
// A fatal error ends with exit code 2.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process/program_end.h"
#include "transport/league_mail.h"

namespace {

void Print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Lines 1 to 9 of VOIBBS.CFG, CR LF or LF ends; a missing line is empty.
std::vector<std::string> ConfigLines() {
  std::ifstream in("VOIBBS.CFG");
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < 9 && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  lines.resize(9);
  return lines;
}

vek::MailContext MakeContext() {
  std::vector<std::string> cfg = ConfigLines();
  vek::MailContext c;
  c.own_address = cfg[0];
  c.hub_address = cfg[1];
  c.door_name = cfg[2];
  c.netmail_dir = WithSlash(cfg[3]);
  c.inbound_dir = WithSlash(cfg[4]);
  c.infiles = WithSlash(cfg[5]);
  c.outfiles = WithSlash(cfg[6]);
  c.outzip = WithSlash(cfg[7]);
  c.inzip = WithSlash(cfg[8]);
  char cwd[4096];
  c.program_dir = WithSlash(getcwd(cwd, sizeof cwd) ? cwd : ".");
  c.log = [](const std::string& message, bool fatal) {
    Print("LOG: " + message + "\n");
    if (fatal) Print("LOG: Aborting Program.....\n");
  };
  c.show = Print;
  c.clear_window = [] { Print("[clear]\n"); };
  return c;
}

int Usage() {
  std::fprintf(stderr,
               "usage: league_mail_tool DIR send ARCHIVE DESTINATION crash|hold [delete]\n"
               "       league_mail_tool DIR routes|scan [EXT]\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || chdir(argv[1]) != 0) return Usage();
  const std::vector<std::string> args(argv + 2, argv + argc);
  try {
    const vek::MailContext context = MakeContext();
    const std::string ext = args.size() > 1 ? args[1] : "VO";
    if (args[0] == "send" && (args.size() == 4 || args.size() == 5)) {
      vek::SendLeagueFiles(context, args[1], args.size() == 5 && args[4] == "delete",
                           args[3] == "crash", args[2]);
    } else if (args[0] == "routes") {
      vek::ProcessRoutes(context, ext);
    } else if (args[0] == "scan") {
      Print(vek::ScanLeagueMail(context, ext) ? "FOUND\n" : "NONE\n");
    } else {
      return Usage();
    }
  } catch (const vek::ProgramEnd& end) {
    return end.Code();
  }
  return 0;
}
