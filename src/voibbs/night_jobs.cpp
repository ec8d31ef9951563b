/*
 * Connects the nightly jobs to the saved night record. Each entry reads the record from disk, lets
 * the function of night_state.h change it, and writes it back, so nothing is held in memory
 * between jobs. The host's closing also gathers what the record lacks: the BBS list, the bound
 * addresses and whether the host's own daily file is there.
 */
#include "voibbs/night_jobs.h"

#include <vector>

#include "league/league_files.h"
#include "platform/files/files.h"
#include "text/format.h"
#include "transport/league_mail.h"
#include "voibbs/host_intake.h"
#include "voibbs/league_config.h"
#include "voibbs/night_state.h"

namespace vek {
namespace {

void Save(LeagueUtility& u, const NightState& state) {
  if (const int err = WriteNightState(u.ProgramDir(), state); err != 0)
    u.WriteLeagueLog(std::string(kNightStateName) + " could not be written (DOS error " +
                     std::to_string(err) + ")");
}

std::vector<WaitingLeagueMessage> Waiting(LeagueUtility& u) {
  return WaitingLeagueMessages(ConfiguredMailContext(u.Config(), u.ProgramDir()));
}

}  // namespace

void OpenNodeNight(LeagueUtility& u) {
  NightState state = ReadNightState(u.ProgramDir());
  // The messages waiting at this moment are handed over as leftovers, so this must run before the
  // night's new mail is to be counted.
  OpenNight(state, u.GetClock().Now(), Waiting(u));
  Save(u, state);
}

void OpenHostNight(LeagueUtility& u) {
  NightState state = ReadNightState(u.ProgramDir());
  // This calls the overload that takes a NightState, not this function again.
  OpenHostNight(state, u.GetClock().Now());
  Save(u, state);
}

void NoteTaken(LeagueUtility& u, const std::string& message_path, const std::string& archive,
               const std::string& sender) {
  NightState state = ReadNightState(u.ProgramDir());
  // The mark is taken from the message file itself, so the file must still exist here; without a
  // mark the take counts as tonight's.
  RecordTake(state, MarkOf(message_path), archive, sender, u.GetClock().Now());
  Save(u, state);
}

void CloseNodeNight(LeagueUtility& u) {
  NightState state = ReadNightState(u.ProgramDir());
  CloseNodeNight(state);
  Save(u, state);
}

void CloseHostNight(LeagueUtility& u) {
  std::vector<BbsListEntry> list;
  // An unreadable list is emptied, so no BBS is counted as missing on its account, but the night
  // is still closed.
  if (ReadBbsList(u.BbsList(), list) != 0) list.clear();
  std::string sources;
  ReadWholeFile(u.ProgramDir() + kDailySourcesName, sources);  // none yet: nothing bound
  const OwnLeagueNumber own =
      FindOwnLeagueNumberInFile(u.ProgramDir() + kBbsListFileName, u.Config().BbsName);
  const int own_number = NumberOfText(own.Number);
  const std::string infiles = InProgramDir(ConfiguredMailContext(u.Config(), u.ProgramDir()), u.Config().InfilesDir);
  std::vector<HostBbs> bbss;
  // Entry 0 is the header, so an entry's index is its league number.
  for (size_t i = 1; i < list.size(); ++i) {
    HostBbs bbs;
    bbs.number = static_cast<int>(i);
    bbs.own = bbs.number == own_number;
    bbs.address = bbs.own ? u.Config().OwnAddress : BoundAddress(sources, bbs.number);
    // The host sends itself no mail; its own daily file in the infiles directory stands for it.
    bbs.own_file = bbs.own && NamedFilePresent(infiles + DailyScoreFileName(bbs.number));
    bbss.push_back(bbs);
  }
  NightState state = ReadNightState(u.ProgramDir());
  const std::vector<int> missing = CloseHostNight(state, bbss, Waiting(u), u.GetClock().Now());
  Save(u, state);
  for (int number : missing) {
    // The record is there, since closing the night made one for each BBS it went through. BBS 3 is
    // bbss[2] but list[3], because only the list has a header.
    const SenderRecord* record = state.FindRecord(std::to_string(number));
    const HostBbs& bbs = bbss[static_cast<size_t>(number - 1)];
    u.WriteLeagueLog("BBS " + std::to_string(number) + " (" + list[static_cast<size_t>(number)].Name +
                     (bbs.address.empty() ? ", no address bound yet" : ", " + bbs.address) +
                     ") has sent no daily score file for " + std::to_string(record->missed) +
                     " nights in a row: tell the league's coordinator");
  }
}

}  // namespace vek
