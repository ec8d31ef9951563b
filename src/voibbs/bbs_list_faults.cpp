/*
 * Finds league numbers and BBS names that a list gives twice, and a list too long for the league
 * file. DuplicateBbsFaults and TooManyBbsFault only build text from what they are handed;
 * CheckBbsListUnique reads the list itself and shows each fault in the utility's error box.
 */
#include "voibbs/bbs_list_faults.h"

#include "platform/process/program_end.h"
#include "voibbs/league_utility.h"

namespace vek {

std::vector<std::string> DuplicateBbsFaults(std::span<const BbsListEntry> list) {
  std::vector<std::string> faults;
  const std::string file = kBbsListFileName;
  // The inner loop stops at the first earlier match, so three records with one number give two
  // lines: 1 and 2, then 1 and 3.
  for (size_t i = 1; i < list.size(); ++i) {
    for (size_t j = 1; j < i; ++j) {
      if (list[j].Number == list[i].Number) {
        faults.push_back(file + " records " + std::to_string(j) + " and " + std::to_string(i) +
                         " both give the league number " + std::to_string(list[i].Number) +
                         ": two BBSs would send one daily score file!!!");
        break;
      }
    }
  }
  for (size_t i = 1; i < list.size(); ++i) {
    const std::string key = LeagueNameKey(list[i].Name);
    if (key.empty()) continue;
    for (size_t j = 1; j < i; ++j) {
      if (LeagueNameKey(list[j].Name) == key) {
        faults.push_back(file + " records " + std::to_string(j) + " and " + std::to_string(i) +
                         " both name the BBS \"" + key + "\": its DAILY takes the first!!!");
        break;
      }
    }
  }
  return faults;
}

std::string TooManyBbsFault(int32_t bbs_count) {
  if (bbs_count <= kMaxLeagueBbss) return {};
  return std::string(kBbsListFileName) + " holds " + std::to_string(bbs_count) +
         " BBSs: the league file ranks " + std::to_string(kMaxLeagueBbss) + ", BBS " +
         std::to_string(kMaxLeagueBbss + 1) + " and later are left out every night";
}

void CheckBbsListUnique(LeagueUtility& u) {
  std::vector<BbsListEntry> list;
  CheckIo(ReadBbsList(u.BbsList(), list));
  const std::vector<std::string> faults = DuplicateBbsFaults(list);
  // The flag is true for the last fault alone; with no faults the loop does nothing and the caller
  // goes on.
  for (size_t i = 0; i < faults.size(); ++i) u.LeagueErrorBox(faults[i], i + 1 == faults.size());
}

}  // namespace vek
