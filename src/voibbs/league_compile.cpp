/*
 * Turns a BBS's high scores into its daily file and merges such files into the league's ranking.
 * On the host, EndLeagueMonth belongs before Add and Publish: Add compares against the high
 * scorers it sets, and Publish overwrites the entries and the date it depends on. Sort must follow
 * the last Add and precede Publish, which takes the first places of the list as they lie.
 */
#include "voibbs/league_compile.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace vek {

std::string MonthOf(std::string_view date) { return std::string(date.substr(0, 2)); }

int DayOf(std::string_view date) {
  // The length test comes first because substr(3, 2) throws on a text shorter than three
  // characters. "03/07/24" gives 7; a non-digit in either place gives 0, which IsEarlyInMonth
  // rejects.
  if (date.size() < 5) return 0;
  int day = 0;
  for (char c : date.substr(3, 2)) {
    if (c < '0' || c > '9') return 0;
    day = day * 10 + (c - '0');
  }
  return day;
}

bool IsEarlyInMonth(std::string_view date) {
  const int day = DayOf(date);
  return day >= 1 && day <= 5;
}

std::string HourMinuteText(const DateTime& now) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", now.hour % 100, now.minute % 100);
  return buf;
}

bool IsEmptySlot(const HighScoreEntry& slot) { return slot.Name.empty() || slot.Name == "ZZZ"; }

namespace {

LeagueEntry EntryOfSlot(const HighScoreEntry& slot, int16_t number) {
  LeagueEntry entry;
  entry.LeagueNumber = number;
  entry.Name = slot.Name;
  entry.LastPlayed = slot.LastPlayDate;
  entry.DaysPlayed = slot.DaysPlayed;
  entry.GamesPlayed = slot.GamesPlayed;
  entry.Score = slot.TotalMoney;
  return entry;
}

}  // namespace

DailyBuild BuildDailyScoreFile(const HighScoreRecord& scores, std::string_view today,
                               int16_t number) {
  DailyBuild build;
  DailyScoreFile& file = build.File;
  const HighScoreEntry& first = scores.Table[0];
  // Just the two month characters are compared, so the same month of another year counts as the
  // same month.
  if (MonthOf(today) != MonthOf(scores.MaintenanceDate)) {
    // The door has not closed last month yet: its leader is last month's
    // winner, and perhaps the BBS's new best. No entries, no date.
    build.Phase = DailyPhase::kNewMonth;
    if (!IsEmptySlot(first)) file.LastMonth = {first.Name, first.TotalMoney};
    if (first.TotalMoney > scores.AllTimeScore) file.AllTime = {first.Name, first.TotalMoney};
    return build;
  }
  if (IsEarlyInMonth(today)) {
    build.Phase = DailyPhase::kEarlyDays;
    file.LastMonth = {scores.LastMonthName, scores.LastMonthScore};
    // With no all-time score yet, file.AllTime keeps its default instead of carrying an empty
    // record along.
    if (scores.AllTimeScore > 0) file.AllTime = {scores.AllTimeName, scores.AllTimeScore};
  }
  file.Date = std::string(today);
  // An empty slot leaves its entry at the default rather than closing the gap, so entry i still
  // corresponds to slot i.
  for (int i = 0; i < kDailyEntries; ++i) {
    if (!IsEmptySlot(scores.Table[i])) file.Entries[i] = EntryOfSlot(scores.Table[i], number);
  }
  return build;
}

std::string TransferArchiveName(std::string_view address, std::string_view extension) {
  std::string base;
  for (char c : address) {
    if (c != ':' && c != '/' && c != '.') base += c;
  }
  return base.substr(0, 8) + "." + std::string(extension);
}

LeagueScoreFile NewLeagueScoreFile(std::string_view date, std::string_view time) {
  LeagueScoreFile league;
  league.Date = std::string(date);
  league.Time = std::string(time);
  league.AllTime = {"NO ONE", 0};
  league.LastMonth = {"NO ONE", 0};
  league.IntegritySum = LeagueIntegritySum(league.Entries);
  return league;
}

bool IsNewLeagueMonth(const LeagueScoreFile& league, std::string_view today) {
  return MonthOf(today) != MonthOf(league.Date);
}

void EndLeagueMonth(LeagueScoreFile& league) {
  const LeagueEntry& first = league.Entries[0];
  // Both high scorers are copied before the fill, because `first` refers into the array being
  // emptied. A tie with the all-time score keeps the older holder. IntegritySum is not renewed
  // here; Publish computes it over the new entries.
  if (!IsEmptyEntry(first)) league.LastMonth = {first.Name, first.Score};
  if (first.Score > league.AllTime.Score) league.AllTime = {first.Name, first.Score};
  league.Entries.fill(LeagueEntry{});
}

int32_t RankingScore(const LeagueEntry& entry) { return IsEmptyEntry(entry) ? 0 : entry.Score; }

void ExchangeSortByScore(std::span<LeagueEntry> entries) {
  // Each entry's ranking score is kept beside it so the 250000 comparisons
  // of a full list touch no strings.
  const size_t n = entries.size();
  std::vector<int32_t> scores(n);
  for (size_t i = 0; i < n; ++i) scores[i] = RankingScore(entries[i]);
  for (size_t i = 0; i < n; ++i) {
    // Starting j at 0 is what makes the order descending; starting at i + 1 with this test would
    // sort ascending. After pass i, places 0 to i are in descending order. For 10, 30, 20: pass 0
    // changes nothing, pass 1 gives 30, 10, 20, and pass 2 gives 30, 20, 10. Scores and entries
    // are swapped together so that they stay paired.
    for (size_t j = 0; j < n; ++j) {
      if (scores[i] > scores[j]) {
        std::swap(scores[i], scores[j]);
        std::swap(entries[i], entries[j]);
      }
    }
  }
}

bool LeagueCompilation::Add(const DailyScoreFile& daily, std::string_view today,
                            LeagueScoreFile& league) {
  // Tested before anything is written, so a refused file changes neither the list nor the league.
  // The fiftieth file starts at 490 and just fits; a further one would need 510 places.
  if (next_ + kDailyEntries > kWorkingSlots) return false;
  for (const LeagueEntry& entry : daily.Entries) list_[next_++] = entry;
  if (IsEarlyInMonth(today)) {
    if (daily.LastMonth.Score > league.LastMonth.Score) league.LastMonth = daily.LastMonth;
    if (daily.AllTime.Score > league.AllTime.Score) league.AllTime = daily.AllTime;
  }
  return true;
}

void LeagueCompilation::Sort() { ExchangeSortByScore(list_); }

void LeagueCompilation::Publish(LeagueScoreFile& league, std::string_view date,
                                std::string_view time) const {
  league.Date = std::string(date);
  league.Time = std::string(time);
  for (int j = 0; j < kLeagueEntries; ++j) {
    // Replacing an empty place with a fresh entry keeps its leftover fields out of the file and of
    // the integrity sum taken below.
    league.Entries[j] = IsEmptyEntry(list_[j]) ? LeagueEntry{} : list_[j];
  }
  league.IntegritySum = LeagueIntegritySum(league.Entries);
}

}  // namespace vek
