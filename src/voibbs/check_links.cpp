/*
 * Reports on the league's mail links: whether each has a key, which address may send for which BBS
 * number, and whether two senders' archives would share a name. CheckLeagueLinks starts with the
 * keys; the other two checks follow on the host alone. LinkAddresses gives them a common view of
 * who the links are. CheckSetAside is called separately and lists what earlier nights put aside,
 * as warnings only. A fault becomes a FAIL line, while something the night can live with becomes a
 * WARN line.
 */
#include "voibbs/check_links.h"

#include <algorithm>
#include <map>
#include <optional>

#include "league/league_files.h"
#include "platform/files/files.h"
#include "text/format.h"
#include "transport/fido_address.h"
#include "transport/league_auth.h"
#include "transport/netmail_message.h"
#include "voibbs/host_intake.h"
#include "voibbs/league_compile.h"

namespace vek {
namespace {

void Add(std::vector<CheckLine>& lines, bool ok, std::string text) {
  lines.push_back({ok ? CheckKind::kOk : CheckKind::kFail, std::move(text)});
}

// Worth the sysop's look, but no reason to keep a night from running.
void Warn(std::vector<CheckLine>& lines, std::string text) {
  lines.push_back({CheckKind::kWarn, std::move(text)});
}

// The addresses this BBS takes league mail from and sends it to.
std::vector<std::string> LinkAddresses(const LeagueConfig& config,
                                       const std::vector<RouteLine>& routes) {
  std::vector<std::string> links;
  if (!config.IsHost()) {
    // A hub address that cannot be parsed leaves the list empty, so no line about its key follows;
    // CheckAddresses looks at the address itself.
    if (ParseFidoAddress(config.HubAddress)) links.push_back(config.HubAddress);
    return links;
  }
  for (const RouteLine& route : routes) {
    if (!route.error.empty()) continue;
    // SameFidoAddress decides, not the text, so a downlink with two lines in ROUTE.CFG is listed
    // once, under its first spelling.
    if (std::none_of(links.begin(), links.end(),
                     [&](const std::string& a) { return SameFidoAddress(a, route.address); }))
      links.push_back(route.address);
  }
  return links;
}

void CheckKeys(std::vector<CheckLine>& lines, const LeagueConfig& config,
               const std::string& program_dir, const std::vector<RouteLine>& routes) {
  const LinkKeys keys = ReadLinkKeys(program_dir);
  for (const std::string& fault : keys.faults) Add(lines, false, fault + " (the jobs stop on it)");
  // With a fault in the key file, nothing is said about single links, since the jobs stop on it
  // before a key would matter.
  if (!keys.faults.empty()) return;
  for (const std::string& link : LinkAddresses(config, routes)) {
    const std::string who = config.IsHost() ? "the downlink " + link : "the hub " + link;
    if (keys.For(link)) {
      Add(lines, true, std::string("League mail with ") + who + " is authenticated (its key in " +
                           kLinkKeysName + ", mode 600)");
    } else {
      Warn(lines, std::string("League mail with ") + who + " is unauthenticated: no key in " +
                      kLinkKeysName + ", so anyone may send league mail in its name");
    }
  }
}

// Goes over the bindings three times: line by line, then for addresses that serve several numbers,
// then for numbers without a binding. The OK line at the end needs all three to find nothing.
void CheckBindings(std::vector<CheckLine>& lines, const LeagueConfig& config,
                   const std::string& program_dir, const std::vector<RouteLine>& routes) {
  const int64_t size = NamedFileSize(program_dir + kBbsListFileName);
  if (size < 0 || !BbsListSizeWhole(size)) return;  // MASTIBBS.DAT's own line says so
  const int bbss = static_cast<int>(size / static_cast<int64_t>(kBbsListEntrySize)) - 1;
  const OwnLeagueNumber own =
      FindOwnLeagueNumberInFile(program_dir + kBbsListFileName, config.BbsName);
  // A name not found in the list becomes 0, which matches none of the numbers from 1 up that the
  // last loop visits.
  const int own_number = own.Number == "0" ? 0 : NumberOfText(own.Number);
  std::string text;
  // The result is not looked at: without the file there are no bindings, and each number except
  // the host's own then gets the warning at the end.
  ReadWholeFile(program_dir + kDailySourcesName, text);
  const std::vector<Binding> bindings = ReadBindings(text);
  const std::vector<std::string> links = LinkAddresses(config, routes);
  const std::string file = kDailySourcesName;
  bool ok = true;
  bool unbound = false;
  std::string listed;
  // Holds the binding that counts for each number, as a pointer into `bindings`; that vector must
  // not change while the map is in use.
  std::map<int, const Binding*> first;
  for (const Binding& b : bindings) {
    const std::string where = file + " line " + std::to_string(b.line) + ": ";
    // The first line for a number wins. A later one with the same address is passed over in
    // silence, one with another address is a fault, and neither goes through the tests below.
    if (auto earlier = first.find(b.number); earlier != first.end()) {
      if (!SameFidoAddress(earlier->second->address, b.address)) {
        Add(lines, false, where + "BBS " + std::to_string(b.number) + " is bound a second time, to " +
                              b.address + " (line " + std::to_string(earlier->second->line) +
                              " binds it to " + earlier->second->address + ", and counts)");
        ok = false;
      }
      continue;
    }
    first[b.number] = &b;
    // One fault is told per line, the first that applies. In a list of 12 BBSs, number 13 is
    // refused here before its address is looked at.
    if (b.number > bbss) {
      Add(lines, false, where + "BBS " + std::to_string(b.number) + " is not in MASTIBBS.DAT (" +
                            std::to_string(bbss) + " BBSs)");
      ok = false;
    } else if (b.number == own_number) {
      Add(lines, false, where + "BBS " + std::to_string(b.number) +
                            " is this host's own number: its daily file never comes by mail");
      ok = false;
    } else if (!ParseFidoAddress(b.address)) {
      Add(lines, false, where + "\"" + b.address + "\" is not a zone:net/node address");
      ok = false;
    } else if (std::none_of(links.begin(), links.end(),
                            [&](const std::string& a) { return SameFidoAddress(a, b.address); })) {
      Add(lines, false, where + "BBS " + std::to_string(b.number) + " is bound to " + b.address +
                            ", which is no ROUTE.CFG downlink: its mail is never taken");
      ok = false;
    }
    listed += (listed.empty() ? "" : ", ") + std::to_string(b.number) + " " + b.address;
  }
  // One address for two numbers: each number's files are refused until one goes.
  std::vector<std::string> reported;
  for (const auto& entry : first) {
    const Binding* b = entry.second;
    const std::vector<int> numbers = NumbersBoundTo(bindings, b->address);
    // An address bound to BBS 3 and BBS 7 is reported when the loop reaches 3; at 7 it is already
    // in `reported`, so the pair gives one line and not two.
    if (numbers.size() < 2 ||
        std::any_of(reported.begin(), reported.end(),
                    [&](const std::string& a) { return SameFidoAddress(a, b->address); }))
      continue;
    reported.push_back(b->address);
    std::string list;
    for (int n : numbers) list += (list.empty() ? "" : " and ") + std::to_string(n);
    Add(lines, false, file + " binds " + b->address + " to BBS " + list +
                          ": an address sends for one BBS, so its files are refused until one "
                          "binding goes");
    ok = false;
  }
  for (int n = 1; n <= bbss; ++n) {
    if (n == own_number || first.count(n)) continue;
    // The first delivery binds it, as the jobs do: the night may run.
    Warn(lines, "BBS " + std::to_string(n) + " is bound to no address in " + file +
                    ": the first ROUTE.CFG downlink to deliver OIL-" + std::to_string(n) +
                    ".DAT takes it (declare it with a line \"" + std::to_string(n) +
                    " zone:net/node\")");
    // Kept apart from `ok` because it is no fault: it only holds back the OK line, which would
    // otherwise suggest that each BBS has its binding.
    unbound = true;
  }
  if (ok && !unbound && !bindings.empty()) Add(lines, true, file + " binds BBS " + listed);
}

// Downlinks (and bound addresses) whose DAILY names its archive alike: the
// mailer keeps the second file of a name under a number (NAME.VO.1).
void CheckArchiveNames(std::vector<CheckLine>& lines, const std::string& program_dir,
                       const std::vector<std::string>& links) {
  // Starts from the downlinks and adds bound addresses that are not among them, so that an address
  // found in both places does not clash with itself.
  std::vector<std::string> addresses = links;
  std::string text;
  ReadWholeFile(program_dir + kDailySourcesName, text);
  for (const Binding& b : ReadBindings(text)) {
    if (ParseFidoAddress(b.address) &&
        std::none_of(addresses.begin(), addresses.end(),
                     [&](const std::string& a) { return SameFidoAddress(a, b.address); }))
      addresses.push_back(b.address);
  }
  std::map<std::string, std::vector<std::string>> by_name;
  // Senders are grouped by the archive name worked out from their address; a group of two or more
  // is a clash, and it gets one line however many share the name.
  for (const std::string& a : addresses) by_name[TransferArchiveName(a, "VO")].push_back(a);
  bool ok = true;
  for (const auto& [name, senders] : by_name) {
    if (senders.size() < 2) continue;
    std::string list;
    for (size_t i = 0; i < senders.size(); ++i)
      list += (i == 0 ? "" : i + 1 == senders.size() ? " and " : ", ") + senders[i];
    Add(lines, false, list + (senders.size() == 2 ? " both send " : " all send ") + name + ": the mailer keeps the second as " + name +
                          ".1, which the host tells apart only by the sender's key or binding");
    ok = false;
  }
  // Without a clash each name has one sender, so the count of names is also the count of
  // addresses. With no addresses there is no line.
  if (ok && !addresses.empty())
    Add(lines, true, "The downlinks' archive names are all different (" +
                         std::to_string(by_name.size()) + ")");
}

// The entries of a directory under a name the nights set things aside by.
std::vector<std::string> SetAsideEntries(const std::string& dir) {
  std::vector<std::string> found;
  // The name is joined to `dir` directly, so `dir` must end with its separator.
  for (const std::string& name : MatchingNames(dir, "*"))
    if (IsSetAsideName(name) && NamedFilePresent(dir + name)) found.push_back(dir + name);
  return found;
}

}  // namespace

std::vector<CheckLine> CheckSetAside(const MailContext& mail) {
  std::vector<CheckLine> lines;
  for (const std::string& path : SetAsideEntries(mail.netmail_dir)) {
    const NetmailMessage message = ReadMessage(path);
    std::string origin;
    for (const std::string& line : message.lines) {
      // The first line with this mark decides, and the search ends there even if no sender can be
      // read from it. The 5 skipped characters are the mark itself.
      if (size_t at = line.find("IBBS:"); at != std::string::npos) {
        std::string rest = line.substr(at + 5);
        // The kludge's second field is the sender it names.
        size_t start = rest.find_first_not_of(' ');
        size_t end = start == std::string::npos ? start : rest.find(' ', start);
        size_t second = end == std::string::npos ? end : rest.find_first_not_of(' ', end);
        // For " A B" after the mark, start is 1, end is 2 and second is 3, so the origin is "B". A
        // missing field carries npos through these steps and leaves the origin empty. If nothing
        // follows the second field, the length is larger than what is left and substr takes the
        // rest of the line.
        if (second != std::string::npos)
          origin = rest.substr(second, rest.find_first_of(" \r\n", second) - second);
        break;
      }
    }
    if (origin.empty()) continue;  // no league mail
    Warn(lines, "League message " + path + " from " + origin +
                    " (as it says) was set aside by a night: refused, or its attachment "
                    "never came (VOIBBS.LOG says which); delete it once read");
  }
  // Here and in the next loop the name alone decides; unlike the messages above, the files are not
  // opened.
  for (const std::string& path : SetAsideEntries(mail.inbound_dir)) {
    Warn(lines, path + " was set aside by a night as the attachment of a refused league "
                       "message (VOIBBS.LOG names the message); delete it once read");
  }
  for (const std::string& path : SetAsideEntries(InProgramDir(mail, mail.inzip))) {
    Warn(lines, path + " is an archive a night refused (VOIBBS.LOG names its sender and "
                       "why); delete it once read");
  }
  return lines;
}

std::vector<CheckLine> CheckLeagueLinks(const LeagueConfig& config, const std::string& program_dir,
                                        const std::vector<RouteLine>& routes) {
  std::vector<CheckLine> lines;
  CheckKeys(lines, config, program_dir, routes);
  // A node has one link, its hub, so there are no senders to bind or to tell apart.
  if (config.IsHost()) {
    CheckBindings(lines, config, program_dir, routes);
    CheckArchiveNames(lines, program_dir, LinkAddresses(config, routes));
  }
  return lines;
}

}  // namespace vek
