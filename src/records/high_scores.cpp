/*
 * Keeps the ranking of the month's players, turning it to and from its fixed byte layout and into
 * bulletin text. An update runs under the high-score lock: the file is read afresh, the game is
 * booked in the player file, and the caller's resulting figures go into the table. Each bulletin
 * is then built from that same table, and the table is saved with it. The record in memory is
 * written back whole, so it must be read under the lock before it is changed, or another node's
 * entries are lost.
 */
#include "records/high_scores.h"

#include <algorithm>
#include <vector>

#include "platform/files/byte_codec.h"
#include "platform/files/files.h"
#include "platform/process/program_end.h"
#include "records/damaged_files.h"
#include "text/format.h"

namespace vek {

namespace {

// Each string takes one byte more than its capacity, so capacities 30 and 8 count as 31 and 9.
static_assert(31 + 9 + 1 + 2 + 4 == kHighScoreEntrySize);
// The fields before the table add up to 79 bytes, the offset DecodeHighScoreRecord starts the
// entries from: 79 + 10 * 47 = 549.
static_assert(9 + 31 + 4 + 31 + 4 + 10 * kHighScoreEntrySize == kHighScoreRecordSize);

constexpr const char* kEsc = "\x1b";
const std::string kCrLf = "\r\n";

// The credit line under the table, and its two coloured halves.
constexpr const char* kCreditName = "Vek Oil v1.0 - ";
constexpr const char* kCreditText = "an oil drilling door game by Vek Software";

// A code such as "1;33" becomes seven bytes that take no room on the screen. The centring widths
// of the ANSI lines allow for them, so a code of another length would shift those lines.
std::string Esc(std::string_view sgr) { return std::string(kEsc) + "[" + std::string(sgr) + "m"; }

std::string Trimmed(std::string_view text) { return StripChar('B', ' ', text); }

// An entry with a name but no games this month also prints as a blank line, though it still holds
// its place in the table.
bool IsEmptyLine(const HighScoreEntry& entry) {
  return entry.Name == "ZZZ" || entry.GamesPlayed == 0;
}

// Padding to four keeps the next column in place: day 3 gives "3rd " and day 21 gives "21st".
std::string DayWithSuffix(const HighScoreEntry& entry) {
  int day = DayOfDate(entry.LastPlayDate);
  return PadRight(IntToText(day) + OrdinalSuffix(day), 4, ' ');
}

std::string AsciiTableLine(int number, const HighScoreEntry& entry) {
  if (IsEmptyLine(entry)) return std::string(70, ' ');
  return "    " + PadLeft(IntToText(number), 2, ' ') + ".    " +
         ProperCase(PadRight(entry.Name, 25, ' ')) + "    " +
         PadLeft(IntToText(entry.DaysPlayed), 2, ' ') + "     " +
         PadLeft(IntToText(entry.GamesPlayed), 3, ' ') + "       " + DayWithSuffix(entry) +
         "       " + PadLeft(WithCommas(entry.TotalMoney), 10, ' ');
}

// The columns match AsciiTableLine. Each value is padded before the colour codes are joined on, so
// the codes do not upset the widths.
std::string AnsiTableLine(int number, const HighScoreEntry& entry) {
  if (IsEmptyLine(entry)) return std::string(70, ' ');
  return "    " + Esc("1;33") + PadLeft(IntToText(number), 2, ' ') + ".    " + Esc("1;37") +
         ProperCase(PadRight(entry.Name, 25, ' ')) + Esc("1;33") + "    " +
         PadLeft(IntToText(entry.DaysPlayed), 2, ' ') + "     " + Esc("1;33") +
         PadLeft(IntToText(entry.GamesPlayed), 3, ' ') + "       " + Esc("1;32") +
         DayWithSuffix(entry) + "       " + Esc("1;32") +
         PadLeft(WithCommas(entry.TotalMoney), 10, ' ');
}

// The bytes above 0x7F are code page 437 rules and blocks, one byte to a column, so this text must
// not be handled as UTF-8.
std::string AsciiHeader(const HighScoreRecord& r) {
  std::string out;
  auto line = [&out](const std::string& text) { out += text + kCrLf; };
  line("\f");
  line(PadCentre("\xFE Vek Oil High Scores \xFE", 79, ' '));
  line(std::string(78, '\xC4'));
  line(PadCentre("All Time Hi Scorer: " + r.AllTimeName + " with " + WithCommas(r.AllTimeScore),
                 79, ' '));
  line("     " + std::string(70, '\xC4'));
  line(PadCentre("Last Months Hi Scorer: " + r.LastMonthName + " with " +
                     WithCommas(r.LastMonthScore),
                 79, ' '));
  line(std::string(79, '\xCD'));
  line("           Player                      Days   Games");
  line("   Number  Name                       Played  Played  Last Date    Total Score");
  line(std::string(79, '\xCD'));
  return out;
}

// Four colour codes of seven bytes are counted by PadCentre but not seen, so 79 visible columns
// need a width of 79 + 28 = 107.
std::string AnsiScorerLine(std::string_view label, const std::string& name, int32_t score) {
  return PadCentre(Esc("1;32") + std::string(label) + Esc("1;37") + name + " " + Esc("1;32") +
                       "with " + Esc("1;37") + WithCommas(score),
                   107, ' ');
}

std::string AnsiHeader(const HighScoreRecord& r) {
  std::string out;
  auto line = [&out](const std::string& text) { out += text + kCrLf; };
  line("\f");
  // Three colour codes here: 79 + 21 = 100.
  line(PadCentre(Esc("1;37") + "\xFE " + Esc("1;33") + "Vek Oil High Scores " + Esc("1;37") +
                     "\xFE",
                 100, ' '));
  line(Esc("0;31") + std::string(79, '\xC4'));
  line(AnsiScorerLine("All Time Hi Scorer: ", r.AllTimeName, r.AllTimeScore));
  line("     " + Esc("1;37") + std::string(70, '\xC4'));
  line(AnsiScorerLine("Last Months Hi Scorer: ", r.LastMonthName, r.LastMonthScore));
  line(Esc("0;31") + std::string(79, '\xCD'));
  line(Esc("1;36") + "           Player                      Days   Games");
  line(Esc("1;36") + "   Number  Name                       Played  Played   Last Day    Total Score");
  line(Esc("0;31") + std::string(79, '\xCD'));
  return out;
}

std::string AsciiFooter() {
  return std::string(79, '\xDF') + kCrLf +
         PadCentre(std::string(kCreditName) + kCreditText, 79, ' ') + kCrLf;
}

// The credit line holds two colour codes inside the centred text, hence 79 + 14 = 93.
std::string AnsiFooter() {
  return Esc("0;31") + std::string(79, '\xDF') + kCrLf +
         PadCentre(Esc("1;37") + kCreditName + Esc("1;33") + kCreditText, 93, ' ') + kCrLf;
}

void CheckedReplace(const std::string& path, std::string_view bytes) {
  CheckIo(ReplaceFile(path, bytes));
}

}  // namespace

// The order and widths of these writes are the file format. DecodeHighScoreEntry must read them in
// the same order, and the copy into the fixed array relies on their sum not passing 47 bytes.
std::array<uint8_t, kHighScoreEntrySize> EncodeHighScoreEntry(const HighScoreEntry& entry) {
  std::vector<uint8_t> bytes;
  ByteWriter w(bytes);
  w.Str(entry.Name, 30);
  w.Str(entry.LastPlayDate, 8);
  w.U8(entry.DaysPlayed);
  w.I16(entry.GamesPlayed);
  w.I32(entry.TotalMoney);
  std::array<uint8_t, kHighScoreEntrySize> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

HighScoreEntry DecodeHighScoreEntry(std::span<const uint8_t> bytes) {
  ByteReader r(bytes);
  HighScoreEntry entry;
  entry.Name = r.Str(30);
  entry.LastPlayDate = r.Str(8);
  entry.DaysPlayed = r.U8();
  entry.GamesPlayed = r.I16();
  entry.TotalMoney = r.I32();
  return entry;
}

std::array<uint8_t, kHighScoreRecordSize> EncodeHighScoreRecord(const HighScoreRecord& record) {
  std::vector<uint8_t> bytes;
  ByteWriter w(bytes);
  w.Str(record.MaintenanceDate, 8);
  w.Str(record.AllTimeName, 30);
  w.I32(record.AllTimeScore);
  w.Str(record.LastMonthName, 30);
  w.I32(record.LastMonthScore);
  for (const auto& entry : record.Table) w.Bytes(EncodeHighScoreEntry(entry));
  std::array<uint8_t, kHighScoreRecordSize> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

HighScoreRecord DecodeHighScoreRecord(std::span<const uint8_t> bytes) {
  ByteReader r(bytes);
  HighScoreRecord record;
  record.MaintenanceDate = r.Str(8);
  record.AllTimeName = r.Str(30);
  record.AllTimeScore = r.I32();
  record.LastMonthName = r.Str(30);
  record.LastMonthScore = r.I32();
  for (size_t i = 0; i < record.Table.size(); ++i) {
    // Entry 0 starts at byte 79 and entry 9 at 79 + 9 * 47 = 502, ending exactly at 549.
    size_t at = 79 + i * kHighScoreEntrySize;
    // An entry the input does not wholly contain keeps its default, the empty "ZZZ" entry.
    if (bytes.size() >= at + kHighScoreEntrySize)
      record.Table[i] = DecodeHighScoreEntry(bytes.subspan(at, kHighScoreEntrySize));
  }
  return record;
}

// Both loops run over the whole array, and equal totals can change places. With A 5, B 5, C 3, the
// first pass gives C, B, A, the second B, C, A and the third B, A, C. A library sort, stable or
// not, could order ties differently.
void SortScoreEntries(std::array<HighScoreEntry, 11>& entries) {
  for (size_t p = 0; p < entries.size(); ++p)
    for (size_t q = 0; q < entries.size(); ++q)
      if (entries[p].TotalMoney > entries[q].TotalMoney) std::swap(entries[p], entries[q]);
}

void EnterCaller(std::array<HighScoreEntry, 10>& table, std::string_view caller_name,
                 const PlayerRecord& caller) {
  // The eleventh place lets a new caller compete with the ten already listed before anyone is
  // dropped.
  std::array<HighScoreEntry, 11> work{};
  std::copy(table.begin(), table.end(), work.begin());

  const std::string key = UpperCase(Trimmed(caller_name));
  // The figures are copied, not added, because the player record already holds the month's running
  // totals. Entering the same caller again, as happens once per bulletin, therefore counts nothing
  // twice.
  auto refresh = [&caller](HighScoreEntry& entry) {
    entry.TotalMoney = caller.TotalMoney;
    entry.LastPlayDate = caller.LastPlayDate;
    entry.DaysPlayed = caller.DaysPlayed;
    entry.GamesPlayed = caller.GamesPlayed;
  };
  // Only the first ten places are searched; the eleventh is still blank. Both names are trimmed
  // and upper-cased, so case does not make a second entry.
  auto found = std::find_if(work.begin(), work.begin() + 10, [&key](const HighScoreEntry& e) {
    return UpperCase(Trimmed(e.Name)) == key;
  });
  if (found != work.begin() + 10) {
    refresh(*found);
    work[10] = HighScoreEntry{};
  } else {
    // Cut to the 30 characters the name field holds. The bulletins change the case again when they
    // print it.
    work[10].Name = UpperCase(caller_name.substr(0, 30));
    refresh(work[10]);
  }

  SortScoreEntries(work);
  // Whoever sorted into eleventh place drops out here, which may be the caller.
  std::copy(work.begin(), work.begin() + 10, table.begin());
}

std::string BulletinText(const HighScoreRecord& record, std::string_view kind) {
  const bool ascii = kind == "ASCII";
  std::string out = ascii ? AsciiHeader(record) : AnsiHeader(record);
  // All ten places give a line, blank when empty, so the footer stays at the same height.
  for (size_t i = 0; i < record.Table.size(); ++i) {
    int number = static_cast<int>(i) + 1;
    out += (ascii ? AsciiTableLine(number, record.Table[i])
                  : AnsiTableLine(number, record.Table[i])) +
           kCrLf;
  }
  out += ascii ? AsciiFooter() : AnsiFooter();
  return out;
}

// Changes memory only; the file keeps the old table until WriteHighScores. Monthly maintenance
// takes the leader's name and score before calling this.
void HighScores::ClearScoreTable() { record_.Table.fill(HighScoreEntry{}); }

bool HighScores::CreateHighScores() {
  HighScoreRecord fresh;
  // Dating the new record today makes monthly maintenance find this month already done.
  fresh.MaintenanceDate = context_.TodayText;
  const auto bytes = EncodeHighScoreRecord(fresh);
  bool created = false;
  CheckIo(CreateWhole(kHighScoreFileName,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      &created));
  // When the file was already there, the record in memory is left alone and the caller has to read
  // the file.
  if (created) record_ = fresh;
  return created;
}

void HighScores::ReadHighScores() {
  constexpr int kAttempts = 10;
  int result = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (CreateHighScores()) return;
    // The open mode is shared state, so it is put back straight after the open, before any error
    // is handled.
    const uint8_t previous_mode = CurrentOpenMode();
    SetOpenMode(open_mode::kRead | open_mode::kDenyNone);
    RecordFile file;
    result = file.Open(kHighScoreFileName, kHighScoreRecordSize);
    SetOpenMode(previous_mode);
    std::vector<uint8_t> bytes;
    if (result == 0) result = file.Read(0, bytes);
    file.Close();
    if (result == 0) {
      record_ = DecodeHighScoreRecord(bytes);
      return;
    }
    // Not there, not a file, or shorter than its record: damaged.
    if (result != kDosFileNotFound && result != 100) CheckIo(result);
    SetAsideDamagedFile(players_.GetClock(), context_.LogFileName, kHighScoreFileName,
                        kHighScoreRecordSize);
  }
  // Reached after ten tries that each ended in setting the file aside; the last error is reported.
  CheckIo(result);
}

// Whole-file rewrites replace the file (temporary file and rename), so a
// node reading it meanwhile never sees it short.
void HighScores::WriteHighScores() {
  auto bytes = EncodeHighScoreRecord(record_);
  CheckedReplace(kHighScoreFileName,
                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void HighScores::UpdateScoresAndBulletins(std::string_view mode, int32_t final_money) {
  ScoresLock lock(players_);
  // Read before the month is compared, since the copy in memory may predate another node's
  // maintenance. If the session began on 01/31 and the file now says 02/01, the months differ and
  // the session moves on. That must precede the booking, which uses the session's date and play
  // day.
  ReadHighScores();
  // Another node's monthly maintenance has closed the session's month since
  // the session began: the game is counted in the new month, on the day it
  // ended, and the caller is entered with the new month's figures only.
  if (MonthOfDate(record_.MaintenanceDate) != MonthOfDate(context_.TodayText))
    players_.JoinNewMonth(DateText(players_.GetClock()));
  // The caller's record as it stands (another node of the same caller may
  // have booked games since) is what the table and the bulletins show.
  if (mode != "NOUSERUPDATE")
    players_.RecordGamePlayed(final_money);
  else
    players_.Refresh();
  WriteBulletin(config_.AsciiBulletinPath, "ASCII");
  WriteBulletin(config_.AnsiBulletinPath, "ANSI");
  WriteHighScores();
}

// Needs the table loaded and the player record already booked or refreshed. Entering the caller
// alters the table, so the score file is saved too and agrees with the bulletin.
void HighScores::WriteBulletin(const std::string& path, std::string_view kind) {
  EnterCaller(record_.Table, caller_name_, players_.Record());
  CheckedReplace(path, BulletinText(record_, kind));
  context_.BulletinsWritten = true;
  WriteHighScores();
}

// Enters nobody and leaves the score file alone, which suits monthly maintenance: it runs before a
// caller's record is loaded and has just emptied the table.
void HighScores::WriteBulletinFromTable(const std::string& path, std::string_view kind) const {
  CheckedReplace(path, BulletinText(record_, kind == "ASCII" ? "ASCII" : "ANSI"));
}

}  // namespace vek
