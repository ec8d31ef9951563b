/*
 * Gathers the league's state from the configuration, the night record and, on a host, the BBS
 * list, then formats it as text. ReadLeagueStatus stops at the first file it cannot do without and
 * puts the reason in `error`, which LeagueStatusLines prints in place of a report. The `host` flag
 * decides which of the other fields are filled and read.
 */
#include "voibbs/league_status.h"

#include <cstdint>
#include <cstdio>
#include <span>

#include "league/league_files.h"
#include "platform/files/ascii_case.h"
#include "platform/files/files.h"
#include "text/format.h"
#include "voibbs/host_intake.h"
#include "voibbs/league_config.h"
#include "voibbs/night_state.h"

namespace vek {
namespace {

std::string Nights(int count) { return std::to_string(count) + (count == 1 ? " night" : " nights"); }

}  // namespace

LeagueStatus ReadLeagueStatus(const std::string& program_dir_in) {
  LeagueStatus status;
  // The separator lets the file names below be appended directly.
  const std::string program_dir = WithDirSeparator(program_dir_in);
  LeagueConfig config;
  if (ReadLeagueConfig(program_dir + kLeagueConfigName, config) != 0) {
    status.error = std::string(kLeagueConfigName) + " cannot be read (in " + program_dir + ")";
    return status;
  }
  status.host = config.IsHost();
  status.own_address = config.OwnAddress;
  status.hub_address = config.HubAddress;
  const NightState night = ReadNightState(program_dir);
  if (!status.host) {
    // Without a "hub" record the defaults remain, and the report says "never taken, 0 nights
    // since".
    if (const SenderRecord* hub = night.FindRecord("hub")) {
      status.hub_last = hub->last;
      status.hub_nights_since = hub->missed;
    }
    return status;
  }
  std::string bytes;
  if (!NamedFilePresent(program_dir + kBbsListFileName) ||
      ReadWholeFile(program_dir + kBbsListFileName, bytes) != 0) {
    status.error = std::string(kBbsListMissingMessage);
    return status;
  }
  std::string sources;
  ReadWholeFile(program_dir + kDailySourcesName, sources);  // none yet: nothing bound
  const std::string own = FindOwnLeagueNumberInFile(program_dir + kBbsListFileName,
                                                    config.BbsName).Number;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // The walk begins at the second record, which is BBS 1; the first is skipped. A BBS's number is
  // thus its position in the file, and an incomplete record at the end is ignored by the size
  // test.
  for (size_t at = kBbsListEntrySize, n = 1; at + kBbsListEntrySize <= bytes.size();
       at += kBbsListEntrySize, ++n) {
    const std::optional<BbsListEntry> entry =
        DecodeBbsListEntry(std::span(data + at, kBbsListEntrySize));
    BbsStatus bbs;
    bbs.number = static_cast<int>(n);
    // A record that cannot be decoded still gets a row, with an empty name, so the BBSs after it
    // keep their numbers.
    bbs.name = entry ? entry->Name : "";
    // The own number is text, so n is compared as text too.
    bbs.own = std::to_string(n) == own;
    bbs.address = bbs.own ? config.OwnAddress : BoundAddress(sources, bbs.number);
    // Night records of BBSs are keyed by the number as decimal text, "7" for BBS 7. With no record
    // the BBS shows as "never" with 0 nights.
    if (const SenderRecord* record = night.FindRecord(std::to_string(n))) {
      bbs.last_taken = record->last;
      bbs.nights_missing = record->missed;
    }
    status.bbss.push_back(bbs);
  }
  return status;
}

std::vector<std::string> LeagueStatusLines(const LeagueStatus& status) {
  if (!status.error.empty()) return {status.error};
  if (!status.host) {
    return {"Node " + status.own_address + ", hub " + status.hub_address +
            ": last league file from the hub " +
            (status.hub_last.empty() ? std::string("never taken") : "taken " + status.hub_last) +
            ", " + Nights(status.hub_nights_since) + " since"};
  }
  std::vector<std::string> lines = {
      "Host " + status.own_address + ": " + std::to_string(status.bbss.size()) +
          (status.bbss.size() == 1 ? " BBS" : " BBSs") + " in MASTIBBS.DAT",
      "  #  BBS name                        Address          Last daily file  Missing"};
  for (const BbsStatus& bbs : status.bbss) {
    char line[160];
    // Name and address are both padded and cut to their column widths, so long ones cannot shift
    // the columns; snprintf bounds the whole row to the buffer. The temporary strings behind the
    // c_str() calls live until the call is over.
    std::snprintf(line, sizeof line, "%3d  %-30.30s  %-15.15s  %-15s  %s", bbs.number,
                  Printable(bbs.name).c_str(),
                  (bbs.address.empty() ? std::string("-") : Printable(bbs.address)).c_str(),
                  bbs.last_taken.empty() ? "never" : bbs.last_taken.c_str(),
                  (Nights(bbs.nights_missing) + (bbs.own ? " (this host)" : "")).c_str());
    lines.emplace_back(line);
  }
  return lines;
}

}  // namespace vek
