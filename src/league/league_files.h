// The league's three files, shared by the door and the league utility:
// MASTIBBS.DAT (the BBS list, 91-byte records, record 0 a header),
// VOIBBS.DAT (the league score file, one 4989-byte record) and OIL-<n>.DAT
// (a BBS's daily score file, one 569-byte record). One codec per record,
// the integrity sum over the league's entries, and the list operations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/byte_codec.h"
#include "platform/process/clock.h"
#include "platform/files/files.h"

namespace vek {

// ---- Records -------------------------------------------------------------

// One player of the league: a high-score slot tagged with its BBS's league
// number. An empty entry is all zeros.
struct LeagueEntry {
  int16_t LeagueNumber = 0;  // 0 in an empty entry
  std::string Name;          // capacity 30
  std::string LastPlayed;    // capacity 8, MM/DD/YY
  uint8_t DaysPlayed = 0;
  int16_t GamesPlayed = 0;
  int32_t Score = 0;

  bool operator==(const LeagueEntry&) const = default;
};

// A name and a score: the all-time and last-month best players.
struct HighScorer {
  std::string Name;  // capacity 30
  int32_t Score = 0;

  bool operator==(const HighScorer&) const = default;
};

// One record of MASTIBBS.DAT; record i holds BBS number i.
struct BbsListEntry {
  int16_t Number = 0;
  std::string Name;   // capacity 30
  std::string Sysop;  // capacity 20
  std::string City;   // capacity 20
  std::string Phone;  // capacity 15

  bool operator==(const BbsListEntry&) const = default;
};

constexpr int kLeagueEntries = 100;
constexpr int kDailyEntries = 10;

// VOIBBS.DAT: the league's best 100 players, best first.
struct LeagueScoreFile {
  std::string Date;  // capacity 8, MM/DD/YY of the last compilation
  std::string Time;  // capacity 5, HH:MM
  int32_t IntegritySum = 0;
  HighScorer AllTime;
  HighScorer LastMonth;
  std::array<LeagueEntry, kLeagueEntries> Entries{};

  bool operator==(const LeagueScoreFile&) const = default;
};

// OIL-<n>.DAT: one BBS's ten best of the month and its two best players.
struct DailyScoreFile {
  std::string Date;  // capacity 8; empty on the BBS's monthly maintenance day
  HighScorer AllTime;
  HighScorer LastMonth;
  std::array<LeagueEntry, kDailyEntries> Entries{};

  bool operator==(const DailyScoreFile&) const = default;
};

// ---- Layouts -------------------------------------------------------------

constexpr size_t kNameCapacity = 30;
constexpr size_t kDateCapacity = 8;
constexpr size_t kTimeCapacity = 5;
constexpr size_t kSysopCapacity = 20;
constexpr size_t kCityCapacity = 20;
constexpr size_t kPhoneCapacity = 15;

constexpr size_t kLeagueEntrySize = 2 + StrBytes(kNameCapacity) + StrBytes(kDateCapacity) + 1 + 2 + 4;
constexpr size_t kHighScorerSize = StrBytes(kNameCapacity) + 4;
constexpr size_t kBbsListEntrySize = 2 + StrBytes(kNameCapacity) + StrBytes(kSysopCapacity) +
                                     StrBytes(kCityCapacity) + StrBytes(kPhoneCapacity);
constexpr size_t kLeagueScoreFileSize = StrBytes(kDateCapacity) + StrBytes(kTimeCapacity) + 4 +
                                        2 * kHighScorerSize + kLeagueEntries * kLeagueEntrySize;
constexpr size_t kDailyScoreFileSize =
    StrBytes(kDateCapacity) + 2 * kHighScorerSize + kDailyEntries * kLeagueEntrySize;

static_assert(kLeagueEntrySize == 49);
static_assert(kHighScorerSize == 35);
static_assert(kBbsListEntrySize == 91);
static_assert(kLeagueScoreFileSize == 4989);
static_assert(kDailyScoreFileSize == 569);

// ---- Codecs --------------------------------------------------------------
// Encode gives exactly the record's bytes (texts cut to their capacity,
// zeros after each text); Decode takes exactly the record's bytes and gives
// nothing for any other length.

void Put(ByteWriter& out, const LeagueEntry& entry);
void Put(ByteWriter& out, const HighScorer& scorer);
void Put(ByteWriter& out, const BbsListEntry& bbs);
void Put(ByteWriter& out, const LeagueScoreFile& file);
void Put(ByteWriter& out, const DailyScoreFile& file);

LeagueEntry GetLeagueEntry(ByteReader& in);
HighScorer GetHighScorer(ByteReader& in);
BbsListEntry GetBbsListEntry(ByteReader& in);
LeagueScoreFile GetLeagueScoreFile(ByteReader& in);
DailyScoreFile GetDailyScoreFile(ByteReader& in);

// Encodes one record into a vector of its exact size.
template <typename Record>
std::vector<uint8_t> Encode(const Record& record) {
  std::vector<uint8_t> bytes;
  ByteWriter out(bytes);
  Put(out, record);
  return bytes;
}

std::optional<LeagueEntry> DecodeLeagueEntry(std::span<const uint8_t> bytes);
std::optional<HighScorer> DecodeHighScorer(std::span<const uint8_t> bytes);
std::optional<BbsListEntry> DecodeBbsListEntry(std::span<const uint8_t> bytes);
std::optional<LeagueScoreFile> DecodeLeagueScoreFile(std::span<const uint8_t> bytes);
std::optional<DailyScoreFile> DecodeDailyScoreFile(std::span<const uint8_t> bytes);

// ---- Integrity sum -------------------------------------------------------
// Writer (the host) and reader (the door) must use the same three divisors.

constexpr int32_t kIntegrityStringDivisor = 7;
constexpr int32_t kIntegrityScoreDivisor = 1000;
constexpr int32_t kIntegrityTotalDivisor = 3;

// Sum of the character codes of the stored text (cut to `capacity`),
// divided by the string divisor.
int32_t IntegrityStringValue(std::string_view text, size_t capacity);

// The sum over the 100 entries, used or empty: total of every field's value
// kept as a wrapping signed 32-bit number, divided by the total divisor, of
// which the low 16 bits are kept, sign-extended. Header fields do not count.
int32_t LeagueIntegritySum(std::span<const LeagueEntry, kLeagueEntries> entries);

// True when the stored sum equals the recomputed one over all 32 bits.
bool IntegrityOk(const LeagueScoreFile& file);

// ---- Rules ---------------------------------------------------------------

// An entry whose name is empty or the high-score file's empty marker "ZZZ".
bool IsEmptyEntry(const LeagueEntry& entry);

// The header record of a new MASTIBBS.DAT.
BbsListEntry BbsListHeader();

// At most 50 BBSs, so at most 51 records including the header.
constexpr int32_t kMaxLeagueBbss = 50;
inline constexpr std::string_view kLeagueFullMessage = "Sorry, only 50 BBSs can be in a league...";
inline constexpr std::string_view kBbsListMissingMessage = "MASTIBBS.DAT File Not Found!!!";
inline constexpr std::string_view kBbsNotInListMessage = "BBS not found in InterBBS List!!!";

// A BBS list file of `size` bytes holds its header and whole records.
constexpr bool BbsListSizeWhole(int64_t size) {
  return size >= static_cast<int64_t>(kBbsListEntrySize) &&
         size % static_cast<int64_t>(kBbsListEntrySize) == 0;
}

// A league number names a BBS of a list of `record_count` records when
// 1 <= number <= record_count - 1.
bool LeagueNumberInRange(int32_t number, int32_t record_count);

// A BBS may be appended while the list has at most 50 records.
bool CanAppendBbs(int32_t record_count);

// Upper case (a-z only, as the list's names are compared) with blanks
// removed from both ends.
std::string LeagueNameKey(std::string_view name);

// The number of the first BBS (records 1 on of `list`, record 0 being the
// header) whose name matches `bbs_name` apart from case and outer blanks, as
// decimal text; "0" when there is none.
std::string FindOwnLeagueNumber(std::span<const BbsListEntry> list, std::string_view bbs_name);

// "OIL-<n>.DAT", n in decimal without leading zeros.
std::string DailyScoreFileName(int32_t league_number);

// ---- Files ---------------------------------------------------------------
// Every function returns 0 or a DOS error number. Opens use the sharing
// modes below and restore the program's open mode afterwards.

constexpr const char* kBbsListFileName = "MASTIBBS.DAT";
constexpr const char* kLeagueScoreFileName = "VOIBBS.DAT";

// Read/write, deny none: the door's opens and the list's opens.
constexpr uint8_t kLeagueSharedMode = open_mode::kReadWrite | open_mode::kDenyNone;
// Read/write, deny read and write: the league utility reading VOIBBS.DAT.
constexpr uint8_t kLeagueExclusiveMode = open_mode::kReadWrite | open_mode::kDenyAll;

// Opens an existing MASTIBBS.DAT read/write, deny none.
int OpenBbsList(RecordFile& file, const std::string& path);
// Creates (or truncates) MASTIBBS.DAT, writes its header record and leaves
// it open read/write, deny none.
int CreateBbsList(RecordFile& file, const std::string& path);
// Reads every record, header included.
int ReadBbsList(const RecordFile& file, std::vector<BbsListEntry>& list);
int ReadBbsRecord(const RecordFile& file, int32_t index, BbsListEntry& bbs);
int WriteBbsRecord(RecordFile& file, int32_t index, const BbsListEntry& bbs);

struct AppendBbsResult {
  int DosError = 0;
  bool Refused = false;    // the league is full; show kLeagueFullMessage
  int16_t Number = 0;      // the new BBS's league number when added
};
// Writes `bbs` as the next record, numbered by its position; refused when
// the list already holds more than 50 records. A list without even its
// header record gets the header first, so no BBS is ever number 0.
AppendBbsResult AppendBbs(RecordFile& file, const BbsListEntry& bbs);

// Deletes BBS `number`: every later record moves one place down with its
// number decremented, and the file loses its last record. Returns -1 (and
// changes nothing) when the number names no BBS.
int DeleteBbs(RecordFile& file, int32_t number);

struct OwnLeagueNumber {
  int DosError = 0;  // an I/O error on an existing list; Number is then "0"
  std::string Number = "0";
  std::vector<std::string_view> Messages;  // errors to show and log, in order
};
// Looks up the BBS named `bbs_name` in the list at `path` (opened deny none
// and closed again). A missing list gives both messages, a name not in the
// list the second one; an existing list that cannot be read gives DosError.
OwnLeagueNumber FindOwnLeagueNumberInFile(const std::string& path, std::string_view bbs_name);

// Reads VOIBBS.DAT in one read of its whole record from one open file, so
// a reader sees either the old file or its replacement, never a mix. The
// door opens it with kLeagueSharedMode, the league utility with
// kLeagueExclusiveMode. A short file is error 100.
int ReadLeagueScoreFile(const std::string& path, uint8_t mode, LeagueScoreFile& file);
// Replaces VOIBBS.DAT whole (temporary file and rename); with
// FollowLinks::kNo a symbolic link under the name is replaced, never its target.
int WriteLeagueScoreFile(const std::string& path, const LeagueScoreFile& file,
                         FollowLinks follow = FollowLinks::kYes);

// The league score file of a new league, as RESET writes it (and setup for
// a new BBS): date and time now, empty high scorers, 100 empty entries and
// their integrity sum.
LeagueScoreFile EmptyLeagueScoreFile(const DateTime& now);

// Reads an OIL-<n>.DAT (deny none) and writes one anew (by replacement).
int ReadDailyScoreFile(const std::string& path, DailyScoreFile& file);
int WriteDailyScoreFile(const std::string& path, const DailyScoreFile& file,
                        FollowLinks follow = FollowLinks::kYes);

}  // namespace vek
