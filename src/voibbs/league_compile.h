// The league's nightly work on records in memory: a BBS's daily score file
// from its HISCORE.DAT, the transfer archive's name, and the host's
// compilation of every BBS's daily file into the league score file. No
// screen, no mail and no clock: the jobs pass today's date in.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "league/league_files.h"
#include "records/high_scores.h"

namespace vek {

// ---- Dates ---------------------------------------------------------------
// The league compares months and days only through the characters of
// MM/DD/YY texts: the month is characters 1-2, the day characters 4-5.

std::string MonthOf(std::string_view date);
// The day of the month as a number, 0 when the text holds none.
int DayOf(std::string_view date);
// Days 1 to 5: the days on which BBSs pass their high scorers on.
bool IsEarlyInMonth(std::string_view date);
// A 24-hour HH:MM text.
std::string HourMinuteText(const DateTime& now);

// ---- A BBS's daily score file -----------------------------------------------

// Which of the month's three phases the daily file was built in.
enum class DailyPhase {
  kNewMonth,   // HISCORE.DAT still lies in another month: its slot 1 is last month's winner
  kEarlyDays,  // days 1 to 5: the two high scorers travel with the entries
  kLaterDays,  // from day 6: the entries alone
};

struct DailyBuild {
  DailyPhase Phase = DailyPhase::kLaterDays;
  DailyScoreFile File;
};

// A slot of HISCORE.DAT holds nobody when its name is empty or "ZZZ".
bool IsEmptySlot(const HighScoreEntry& slot);

// The daily score file of BBS `number` on `today` (MM/DD/YY) from its
// high-score record.
DailyBuild BuildDailyScoreFile(const HighScoreRecord& scores, std::string_view today,
                               int16_t number);

// The transfer archive named after a FidoNet address: the address without
// ":", "/" and ".", cut to eight characters, a dot and `extension`
// (1:234/567 gives 1234567.VO).
std::string TransferArchiveName(std::string_view address, std::string_view extension);

// ---- The host's compilation ------------------------------------------------

// Fifty BBSs of ten players each.
constexpr int kWorkingSlots = 500;
using WorkingList = std::array<LeagueEntry, kWorkingSlots>;

// The league score file the host starts from when it has none: dated now,
// both high scorers "NO ONE" with 0, every entry empty.
LeagueScoreFile NewLeagueScoreFile(std::string_view date, std::string_view time);

// True when `today` lies in another month than the league file's date.
bool IsNewLeagueMonth(const LeagueScoreFile& league, std::string_view today);

// Closes the league's month: entry 1 becomes last month's winner when it
// holds a player and the all-time best when it beats it; then every entry
// is emptied. Date and time are left as they are.
void EndLeagueMonth(LeagueScoreFile& league);

// The working list as it is filled from the BBSs' daily files.
class LeagueCompilation {
 public:
  // Takes one BBS's file: its ten entries, empty or not, go to the next ten
  // free places; on days 1 to 5 its high scorers replace the league's when
  // they score more. Returns false (and takes nothing) when the list is full.
  bool Add(const DailyScoreFile& daily, std::string_view today, LeagueScoreFile& league);

  // Ranks the list: every place against every place, exchanging when the
  // first scores more (empty places count as 0), so equal scores keep the
  // order this exchange gives them.
  void Sort();

  // The best 100 into `league`, dated `date` and `time`, empty places as
  // empty entries, with the integrity sum over what was written.
  void Publish(LeagueScoreFile& league, std::string_view date, std::string_view time) const;

  const WorkingList& List() const { return list_; }
  int Used() const { return next_; }

 private:
  WorkingList list_{};
  int next_ = 0;
};

// The exchange sort over any list of entries.
void ExchangeSortByScore(std::span<LeagueEntry> entries);

// The score an entry ranks with: 0 for an empty one.
int32_t RankingScore(const LeagueEntry& entry);

}  // namespace vek
