// Codecs, the integrity sum and the list rules of the league files; the file
// operations are in league_files_io.cpp.
#include "league/league_files.h"

#include <cstdio>

#include "text/format.h"

namespace vek {

// ---- Codecs --------------------------------------------------------------

void Put(ByteWriter& out, const LeagueEntry& entry) {
  // This order is the file layout, and GetLeagueEntry must read it back in the same order. With
  // one extra byte per text the record takes 2 + 31 + 9 + 1 + 2 + 4 = 49 bytes.
  out.I16(entry.LeagueNumber);
  out.Str(entry.Name, kNameCapacity);
  out.Str(entry.LastPlayed, kDateCapacity);
  out.U8(entry.DaysPlayed);
  out.I16(entry.GamesPlayed);
  out.I32(entry.Score);
}

void Put(ByteWriter& out, const HighScorer& scorer) {
  out.Str(scorer.Name, kNameCapacity);
  out.I32(scorer.Score);
}

void Put(ByteWriter& out, const BbsListEntry& bbs) {
  out.I16(bbs.Number);
  out.Str(bbs.Name, kNameCapacity);
  out.Str(bbs.Sysop, kSysopCapacity);
  out.Str(bbs.City, kCityCapacity);
  out.Str(bbs.Phone, kPhoneCapacity);
}

// Writes IntegritySum as it stands, so it has to be brought up to date with LeagueIntegritySum
// after the last change to the entries.
void Put(ByteWriter& out, const LeagueScoreFile& file) {
  out.Str(file.Date, kDateCapacity);
  out.Str(file.Time, kTimeCapacity);
  out.I32(file.IntegritySum);
  Put(out, file.AllTime);
  Put(out, file.LastMonth);
  for (const LeagueEntry& entry : file.Entries) Put(out, entry);
}

// Has neither the time nor the integrity sum of the league file: 9 + 2 * 35 + 10 * 49 = 569 bytes.
void Put(ByteWriter& out, const DailyScoreFile& file) {
  out.Str(file.Date, kDateCapacity);
  Put(out, file.AllTime);
  Put(out, file.LastMonth);
  for (const LeagueEntry& entry : file.Entries) Put(out, entry);
}

// The Get functions do not test for a failed read themselves; DecodeExact asks the reader once,
// after the whole record.
LeagueEntry GetLeagueEntry(ByteReader& in) {
  LeagueEntry entry;
  entry.LeagueNumber = in.I16();
  entry.Name = in.Str(kNameCapacity);
  entry.LastPlayed = in.Str(kDateCapacity);
  entry.DaysPlayed = in.U8();
  entry.GamesPlayed = in.I16();
  entry.Score = in.I32();
  return entry;
}

HighScorer GetHighScorer(ByteReader& in) {
  HighScorer scorer;
  scorer.Name = in.Str(kNameCapacity);
  scorer.Score = in.I32();
  return scorer;
}

BbsListEntry GetBbsListEntry(ByteReader& in) {
  BbsListEntry bbs;
  bbs.Number = in.I16();
  bbs.Name = in.Str(kNameCapacity);
  bbs.Sysop = in.Str(kSysopCapacity);
  bbs.City = in.Str(kCityCapacity);
  bbs.Phone = in.Str(kPhoneCapacity);
  return bbs;
}

LeagueScoreFile GetLeagueScoreFile(ByteReader& in) {
  LeagueScoreFile file;
  file.Date = in.Str(kDateCapacity);
  file.Time = in.Str(kTimeCapacity);
  file.IntegritySum = in.I32();
  file.AllTime = GetHighScorer(in);
  file.LastMonth = GetHighScorer(in);
  for (LeagueEntry& entry : file.Entries) entry = GetLeagueEntry(in);
  return file;
}

DailyScoreFile GetDailyScoreFile(ByteReader& in) {
  DailyScoreFile file;
  file.Date = in.Str(kDateCapacity);
  file.AllTime = GetHighScorer(in);
  file.LastMonth = GetHighScorer(in);
  for (LeagueEntry& entry : file.Entries) entry = GetLeagueEntry(in);
  return file;
}

namespace {

// Decodes a record from exactly `size` bytes.
template <typename Record>
std::optional<Record> DecodeExact(std::span<const uint8_t> bytes, size_t size,
                                  Record (*get)(ByteReader&)) {
  // A file cut short or with extra bytes is turned away before any field is read.
  if (bytes.size() != size) return std::nullopt;
  ByteReader in(bytes);
  Record record = get(in);
  // Catches a Get function that reads more or fewer bytes than the size constant says, so a layout
  // changed in only one of the two places decodes to nothing.
  if (!in.Ok() || in.Remaining() != 0) return std::nullopt;
  return record;
}

}  // namespace

std::optional<LeagueEntry> DecodeLeagueEntry(std::span<const uint8_t> bytes) {
  return DecodeExact(bytes, kLeagueEntrySize, &GetLeagueEntry);
}
std::optional<HighScorer> DecodeHighScorer(std::span<const uint8_t> bytes) {
  return DecodeExact(bytes, kHighScorerSize, &GetHighScorer);
}
std::optional<BbsListEntry> DecodeBbsListEntry(std::span<const uint8_t> bytes) {
  return DecodeExact(bytes, kBbsListEntrySize, &GetBbsListEntry);
}
std::optional<LeagueScoreFile> DecodeLeagueScoreFile(std::span<const uint8_t> bytes) {
  return DecodeExact(bytes, kLeagueScoreFileSize, &GetLeagueScoreFile);
}
std::optional<DailyScoreFile> DecodeDailyScoreFile(std::span<const uint8_t> bytes) {
  return DecodeExact(bytes, kDailyScoreFileSize, &GetDailyScoreFile);
}

// ---- Integrity sum -------------------------------------------------------

int32_t IntegrityStringValue(std::string_view text, size_t capacity) {
  // Only the part that fits in the record may count; otherwise the sum of a long name in memory
  // would differ from the sum after reading it back.
  const std::string_view stored = text.substr(0, std::min({text.size(), capacity, size_t{255}}));
  int32_t codes = 0;
  // The cast keeps codes above 127 positive where char is signed.
  for (char ch : stored) codes += static_cast<uint8_t>(ch);
  // The remainder is dropped for each text separately: "ZZZ" is 3 * 90 = 270 and gives 38.
  return codes / kIntegrityStringDivisor;
}

// An entry with league number 3, name "ZZZ", no date, 2 days, 10 games and score 45999 adds 3 + 38
// + 0 + 2 + 10 + 45 = 98. If the other entries are all zeros, the result is 98 / 3 = 32.
int32_t LeagueIntegritySum(std::span<const LeagueEntry, kLeagueEntries> entries) {
  // Unsigned arithmetic wraps like the signed 32-bit total it stands for.
  uint32_t total = 0;
  auto add = [&total](int32_t value) { total += static_cast<uint32_t>(value); };
  for (const LeagueEntry& entry : entries) {
    add(entry.LeagueNumber);
    add(IntegrityStringValue(entry.Name, kNameCapacity));
    add(IntegrityStringValue(entry.LastPlayed, kDateCapacity));
    add(entry.DaysPlayed);
    add(entry.GamesPlayed);
    add(entry.Score / kIntegrityScoreDivisor);
  }
  // The total must be signed again before the division, since a negative total would give another
  // quotient as an unsigned number.
  const int32_t quotient = static_cast<int32_t>(total) / kIntegrityTotalDivisor;
  // Keeps 16 bits with their sign: a quotient of 40000 becomes 40000 - 65536 = -25536.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(quotient) & 0xFFFFu));
}

bool IntegrityOk(const LeagueScoreFile& file) {
  return file.IntegritySum == LeagueIntegritySum(file.Entries);
}

// ---- Rules ---------------------------------------------------------------

bool IsEmptyEntry(const LeagueEntry& entry) { return entry.Name.empty() || entry.Name == "ZZZ"; }

// Takes up position 0, so that a BBS's position in the list can equal its league number.
BbsListEntry BbsListHeader() {
  BbsListEntry header;
  header.Number = 0;
  header.Name = "HEADER RECORD";
  header.Sysop = "Version 1.0";
  return header;
}

// With a record count of 0 or 1 there is no BBS yet and no number passes.
bool LeagueNumberInRange(int32_t number, int32_t record_count) {
  return number >= 1 && number <= record_count - 1;
}

// The count includes the header: 50 records are 49 BBSs, leaving room for one more, and 51 records
// are a full league.
bool CanAppendBbs(int32_t record_count) { return record_count <= kMaxLeagueBbss; }

// Blanks inside the name stay, so "  My bbs " becomes "MY BBS". A name that is empty or all blanks
// gives an empty key.
std::string LeagueNameKey(std::string_view name) {
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = name.find_last_not_of(' ');
  std::string key(name.substr(first, last - first + 1));
  for (char& ch : key) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return key;
}

// Returns the number stored in the record, not its position. If two names match, the earlier
// record wins.
std::string FindOwnLeagueNumber(std::span<const BbsListEntry> list, std::string_view bbs_name) {
  const std::string wanted = LeagueNameKey(bbs_name);
  for (size_t i = 1; i < list.size(); ++i) {
    if (LeagueNameKey(list[i].Name) == wanted) return std::to_string(list[i].Number);
  }
  return "0";
}

std::string DailyScoreFileName(int32_t league_number) {
  return "OIL-" + std::to_string(league_number) + ".DAT";
}

// The entries keep their defaults, so each adds 0 and the sum comes to 0, which IntegrityOk
// accepts.
LeagueScoreFile EmptyLeagueScoreFile(const DateTime& now) {
  LeagueScoreFile file;
  file.Date = DateText(now);
  char time[16];
  // Two digits each give the five characters that kTimeCapacity allows, as in "09:05"; the
  // remainders keep a larger value from widening the text.
  std::snprintf(time, sizeof time, "%02d:%02d", now.hour % 100, now.minute % 100);
  file.Time = time;
  file.IntegritySum = LeagueIntegritySum(file.Entries);
  return file;
}

}  // namespace vek
