/*
 * Checks the league's file formats and rules from the bytes upwards. Small helpers lay out records
 * by hand at fixed offsets, so the encoders and decoders are compared with an independent picture
 * of the format and not just with each other. The integrity sum, the numbering rules and the name
 * lookup are then tested on values in memory. The last part runs the same operations on real files
 * in a temporary directory, including what happens when a file is missing, short or already open.
 */
#include "league/league_files.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

namespace vek {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes a length-prefixed text at `offset`; `fill` goes after the text so a
// fixture can show that those bytes are not significant.
void PutText(Bytes& bytes, size_t offset, std::string_view text, size_t capacity,
             uint8_t fill = 0) {
  // A text field takes capacity + 1 bytes, the length byte first: a name of capacity 30 at offset
  // 2 fills bytes 2 to 32, and the next field starts at 33. The text must fit its capacity,
  // because nothing here cuts it and a longer one would run into the next field.
  bytes[offset] = static_cast<uint8_t>(text.size());
  std::memcpy(&bytes[offset + 1], text.data(), text.size());
  std::fill(bytes.begin() + offset + 1 + text.size(), bytes.begin() + offset + 1 + capacity, fill);
}

// Writes the low byte first: 25000 is 0x61A8 and becomes A8 61 00 00. Callers convert negative
// values to unsigned beforehand, which keeps their two's complement bits.
void PutLe(Bytes& bytes, size_t offset, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A league entry laid out by hand at `offset`.
void PutEntryBytes(Bytes& bytes, size_t offset, int16_t number, std::string_view name,
                   std::string_view date, uint8_t days, int16_t games, int32_t score,
                   uint8_t fill = 0) {
  // The fields follow each other without padding: 2 + 31 + 9 + 1 + 2 + 4 = 49 bytes.
  PutLe(bytes, offset + 0, static_cast<uint16_t>(number), 2);
  PutText(bytes, offset + 2, name, 30, fill);
  PutText(bytes, offset + 33, date, 8, fill);
  bytes[offset + 42] = days;
  PutLe(bytes, offset + 43, static_cast<uint16_t>(games), 2);
  PutLe(bytes, offset + 45, static_cast<uint32_t>(score), 4);
}

// Date, days and games are fixed, so entries made here differ only in number, name and score.
LeagueEntry MakeEntry(int16_t number, std::string name, int32_t score) {
  LeagueEntry e;
  e.LeagueNumber = number;
  e.Name = std::move(name);
  e.LastPlayed = "03/14/94";
  e.DaysPlayed = 4;
  e.GamesPlayed = 9;
  e.Score = score;
  return e;
}

LeagueScoreFile SampleScoreFile() {
  LeagueScoreFile f;
  f.Date = "03/15/94";
  f.Time = "23:59";
  f.AllTime = {"ALL TIME BEST", 1234567};
  // A negative score makes the round trip cover the sign as well.
  f.LastMonth = {"LAST MONTH", -42};
  // Fills 37 of the 100 slots with numbers running 1 to 5 over and over, and leaves the other 63
  // empty. Scores fall from 900000 to 455580.
  for (int i = 0; i < 37; ++i) {
    f.Entries[i] = MakeEntry(static_cast<int16_t>(i % 5 + 1), "PLAYER " + std::to_string(i),
                             900000 - i * 12345);
  }
  // Has to stay last, since the sum is taken over the entries as they are at this moment.
  f.IntegritySum = LeagueIntegritySum(f.Entries);
  return f;
}

// ---- Codecs --------------------------------------------------------------

TEST(LeagueCodecs, LeagueEntryMatchesTheHandBuiltLayout) {
  Bytes fixture(49, 0);
  PutEntryBytes(fixture, 0, -3, "JOHN DOE", "12/31/99", 250, -2, -100000);
  // 250 days only fits a byte read as unsigned, while number, games and score are negative to show
  // that those are signed.
  const LeagueEntry entry{-3, "JOHN DOE", "12/31/99", 250, -2, -100000};
  EXPECT_EQ(Encode(entry), fixture);
  EXPECT_EQ(DecodeLeagueEntry(fixture), entry);

  // Offsets of every field, checked on the encoded bytes themselves.
  const Bytes bytes = Encode(entry);
  // The number -3 is FFFD, so its low byte FD comes first; the games value -2 is FFFE and gives FE
  // FF.
  EXPECT_EQ(bytes[0], 0xFD);
  EXPECT_EQ(bytes[2], 8);
  EXPECT_EQ(bytes[3], 'J');
  EXPECT_EQ(bytes[33], 8);
  EXPECT_EQ(bytes[34], '1');
  EXPECT_EQ(bytes[42], 250);
  EXPECT_EQ(bytes[43], 0xFE);
  EXPECT_EQ(bytes[44], 0xFF);
  EXPECT_EQ(bytes[45], 0x60);  // -100000 = FFFE7960
  EXPECT_EQ(bytes[48], 0xFF);

  EXPECT_EQ(Encode(LeagueEntry{}), Bytes(49, 0));  // an empty entry is all zeros
}

TEST(LeagueCodecs, HighScorerAndBbsListEntryMatchTheirLayouts) {
  // 31 bytes of name and 4 of score.
  Bytes scorer(35, 0);
  PutText(scorer, 0, "NO ONE", 30);
  PutLe(scorer, 31, 25000, 4);
  EXPECT_EQ(Encode(HighScorer{"NO ONE", 25000}), scorer);
  EXPECT_EQ(DecodeHighScorer(scorer), (HighScorer{"NO ONE", 25000}));

  // 2 + 31 + 21 + 21 + 16 = 91 bytes, each text taking one more than its capacity.
  Bytes bbs(91, 0);
  PutLe(bbs, 0, 7, 2);
  PutText(bbs, 2, "THE OIL PATCH", 30);
  PutText(bbs, 33, "Sam Sysop", 20);
  PutText(bbs, 54, "Tulsa, OK", 20);
  PutText(bbs, 75, "918-555-0100", 15);
  const BbsListEntry entry{7, "THE OIL PATCH", "Sam Sysop", "Tulsa, OK", "918-555-0100"};
  EXPECT_EQ(Encode(entry), bbs);
  EXPECT_EQ(DecodeBbsListEntry(bbs), entry);
}

TEST(LeagueCodecs, DecodingIgnoresBytesAfterTextsAndEncodingWritesZeros) {
  Bytes dirty(49, 0);
  // The bytes behind both texts are set to EE here; encoding the decoded entry again must give
  // zeros in their place.
  PutEntryBytes(dirty, 0, 1, "AL", "01/01/94", 1, 1, 5, 0xEE);
  const std::optional<LeagueEntry> entry = DecodeLeagueEntry(dirty);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->Name, "AL");
  EXPECT_EQ(entry->LastPlayed, "01/01/94");
  Bytes clean(49, 0);
  PutEntryBytes(clean, 0, 1, "AL", "01/01/94", 1, 1, 5);
  EXPECT_EQ(Encode(*entry), clean);
}

TEST(LeagueCodecs, TextsLongerThanTheirCapacityAreCut) {
  // Name, sysop and phone are all longer than their fields of 30, 20 and 15. The record size must
  // not change, because later records are found by it.
  BbsListEntry bbs{1, std::string(40, 'N'), std::string(25, 'S'), "C", std::string(16, '5')};
  const BbsListEntry back = *DecodeBbsListEntry(Encode(bbs));
  EXPECT_EQ(back.Name, std::string(30, 'N'));
  EXPECT_EQ(back.Sysop, std::string(20, 'S'));
  EXPECT_EQ(back.Phone, std::string(15, '5'));
  EXPECT_EQ(Encode(bbs).size(), 91u);
}

TEST(LeagueCodecs, LeagueScoreFileLayoutAndRoundTrip) {
  const LeagueScoreFile f = SampleScoreFile();
  const Bytes bytes = Encode(f);
  // The part before the entries takes 9 + 6 + 4 + 35 + 35 = 89 bytes, and 100 entries of 49 bytes
  // bring it to 4989.
  ASSERT_EQ(bytes.size(), 4989u);

  Bytes fixture(4989, 0);
  PutText(fixture, 0, f.Date, 8);
  PutText(fixture, 9, f.Time, 5);
  PutLe(fixture, 15, static_cast<uint32_t>(f.IntegritySum), 4);
  PutText(fixture, 19, f.AllTime.Name, 30);
  PutLe(fixture, 50, static_cast<uint32_t>(f.AllTime.Score), 4);
  PutText(fixture, 54, f.LastMonth.Name, 30);
  PutLe(fixture, 85, static_cast<uint32_t>(f.LastMonth.Score), 4);
  for (int i = 0; i < 100; ++i) {
    const LeagueEntry& e = f.Entries[i];
    // Unused slots in the sample are default entries, which encode as zeros, and the fixture
    // already holds zeros there.
    if (IsEmptyEntry(e)) continue;
    PutEntryBytes(fixture, 89 + 49 * i, e.LeagueNumber, e.Name, e.LastPlayed, e.DaysPlayed,
                  e.GamesPlayed, e.Score);
  }
  EXPECT_EQ(bytes, fixture);
  EXPECT_EQ(DecodeLeagueScoreFile(bytes), f);

  // The last entry sits in the last 49 bytes.
  LeagueScoreFile last;
  // An entry in the last slot would show up an offset that drifts along the array, which the
  // sample with its 37 used slots cannot.
  last.Entries[99] = MakeEntry(50, "LAST ONE", 1);
  const Bytes tail = Encode(last);
  EXPECT_EQ(Bytes(tail.end() - 49, tail.end()), Encode(last.Entries[99]));
}

TEST(LeagueCodecs, DailyScoreFileLayoutAndRoundTrip) {
  DailyScoreFile f;
  f.Date = "";  // a monthly maintenance day
  f.AllTime = {"TOP DOG", 500000};
  f.LastMonth = {"", 0};
  f.Entries[0] = MakeEntry(12, "FIRST", 90000);
  f.Entries[9] = MakeEntry(12, "TENTH", 100);
  const Bytes bytes = Encode(f);
  // The daily file has neither time nor sum: 9 + 35 + 35 = 79 bytes, then 10 entries of 49 bytes
  // make 569.
  ASSERT_EQ(bytes.size(), 569u);

  Bytes fixture(569, 0);
  PutText(fixture, 9, "TOP DOG", 30);
  PutLe(fixture, 40, 500000, 4);
  // First and last slot only, so both ends of the array are pinned down while the gap between them
  // must stay zero.
  for (int i : {0, 9}) {
    const LeagueEntry& e = f.Entries[i];
    PutEntryBytes(fixture, 79 + 49 * i, e.LeagueNumber, e.Name, e.LastPlayed, e.DaysPlayed,
                  e.GamesPlayed, e.Score);
  }
  EXPECT_EQ(bytes, fixture);
  EXPECT_EQ(DecodeDailyScoreFile(bytes), f);
}

TEST(LeagueCodecs, DecodeRefusesAnyOtherLength) {
  const Bytes empty;
  const Bytes one_short(4988, 0);
  const Bytes one_over(570, 0);
  EXPECT_FALSE(DecodeLeagueEntry(Bytes(48, 0)));
  EXPECT_FALSE(DecodeLeagueEntry(Bytes(50, 0)));
  EXPECT_FALSE(DecodeHighScorer(empty));
  EXPECT_FALSE(DecodeBbsListEntry(Bytes(90, 0)));
  EXPECT_FALSE(DecodeLeagueScoreFile(one_short));
  EXPECT_FALSE(DecodeDailyScoreFile(one_over));
  // The right length is enough: a buffer of zeros decodes to a file of empty entries.
  EXPECT_TRUE(DecodeDailyScoreFile(Bytes(569, 0)));
}

// ---- Integrity sum -------------------------------------------------------

std::array<LeagueEntry, 100> WithFirst(const LeagueEntry& e) {
  // The braces clear the other 99 entries, which then add nothing, so the sum comes from e alone.
  std::array<LeagueEntry, 100> entries{};
  entries[0] = e;
  return entries;
}

TEST(LeagueIntegrity, SumOfKnownEntries) {
  // 3 + "AB"(131/7=18) + "01/02/93"(397/7=56) + 5 + 12 + 25999/1000(25) = 119; 119/3 = 39.
  EXPECT_EQ(LeagueIntegritySum(WithFirst({3, "AB", "01/02/93", 5, 12, 25999})), 39);

  const std::array<LeagueEntry, 100> empty{};
  EXPECT_EQ(LeagueIntegritySum(empty), 0);

  struct Case {
    const char* what;
    LeagueEntry entry;
    int32_t sum;
  };
  // Each case isolates one step of the arithmetic. -1999 / 1000 is -1, and -1 / 3 is 0; rounding
  // down would give -1 instead. (-32768 - 3000) / 3 is -11922. 255 days give 255 / 3 = 85, and
  // seven characters of 255 add up to 1785, which is 255 after the division by 7 and so 85 again.
  const Case cases[] = {
      // 120000000/1000 = 120000, /3 = 40000: low 16 bits read as signed.
      {"quotient above 32767 wraps to negative", {0, "", "", 0, 0, 120000000}, 40000 - 65536},
      {"negative score truncates toward zero", {0, "", "", 0, 0, -1999}, 0},
      {"negative total truncates toward zero", {-2, "", "", 0, 0, 0}, 0},
      {"negative total", {0, "", "", 0, -32768, -3000000}, (-32768 - 3000) / 3},
      {"days count unsigned", {0, "", "", 255, 0, 0}, 85},
      {"text characters count unsigned", {0, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "", 0, 0, 0}, 85},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeagueIntegritySum(WithFirst(c.entry)), c.sum) << c.what;
  }
}

TEST(LeagueIntegrity, IgnoresHeaderFieldsEntryOrderAndBytesAfterTexts) {
  const LeagueScoreFile f = SampleScoreFile();
  const int32_t sum = LeagueIntegritySum(f.Entries);
  // Without this the comparisons below could hold merely because every sum came out as 0.
  ASSERT_NE(sum, 0);

  LeagueScoreFile header = f;
  header.Date = "01/01/80";
  header.Time = "00:00";
  header.AllTime = {"SOMEONE ELSE", 7};
  header.LastMonth = {"", 0};
  EXPECT_EQ(LeagueIntegritySum(header.Entries), sum);

  LeagueScoreFile reordered = f;
  // Position must not matter, so the entries are first swapped across used slots and then
  // reversed, which also moves the empty ones to the front.
  std::swap(reordered.Entries[0], reordered.Entries[36]);
  std::reverse(reordered.Entries.begin(), reordered.Entries.end());
  EXPECT_EQ(LeagueIntegritySum(reordered.Entries), sum);

  // The same file with garbage after every text of the first entry.
  Bytes bytes = Encode(f);
  const LeagueEntry& e = f.Entries[0];
  // 89 is where the first entry starts. The values are the same as before and only the filler
  // differs, which the next check confirms.
  PutEntryBytes(bytes, 89, e.LeagueNumber, e.Name, e.LastPlayed, e.DaysPlayed, e.GamesPlayed,
                e.Score, 0x7F);
  ASSERT_NE(bytes, Encode(f));
  const std::optional<LeagueScoreFile> read = DecodeLeagueScoreFile(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(LeagueIntegritySum(read->Entries), sum);
  EXPECT_TRUE(IntegrityOk(*read));
}

TEST(LeagueIntegrity, WriterAndReaderAgreeOnTextsLongerThanTheirField) {
  // The writer computes from memory, the reader from the file's cut texts.
  LeagueScoreFile f;
  // The sum may count only the characters that fit the field. All 45 would add 45 * 87 / 7 = 559,
  // but the 30 that reach the file add 30 * 87 / 7 = 372, and the reader would reject the writer's
  // own file. The ten-character date is cut to 8 in the same way.
  f.Entries[0] = MakeEntry(1, std::string(45, 'W'), 10);
  f.Entries[0].LastPlayed = "03/14/1994";
  f.IntegritySum = LeagueIntegritySum(f.Entries);
  const LeagueScoreFile read = *DecodeLeagueScoreFile(Encode(f));
  EXPECT_TRUE(IntegrityOk(read));
}

TEST(LeagueIntegrity, DetectsAStoredSumOrAnEntryChanged) {
  LeagueScoreFile f = SampleScoreFile();
  EXPECT_TRUE(IntegrityOk(f));
  // The whole 32-bit value is compared, not just the 16 bits that the calculation yields.
  for (int delta : {+1, -1, 0x10000}) {  // 0x10000: same low 16 bits, other upper bits
    LeagueScoreFile bad = f;
    bad.IntegritySum += delta;
    EXPECT_FALSE(IntegrityOk(bad)) << delta;
  }
  LeagueScoreFile edited = f;
  // The score goes from 838275 to 841275, so its thousands rise by 3 and the quotient by exactly
  // 1, whatever the other entries add.
  edited.Entries[5].Score += 3000;  // +3 before the division by 3
  EXPECT_FALSE(IntegrityOk(edited));
}

// ---- Rules ---------------------------------------------------------------

TEST(LeagueRules, EmptyEntries) {
  // The marker is compared exactly: case counts and a trailing blank is not trimmed.
  const std::pair<const char*, bool> cases[] = {
      {"", true}, {"ZZZ", true}, {"zzz", false}, {"ZZZ ", false}, {"ZZ", false}, {"BOB", false}};
  for (const auto& [name, empty] : cases) {
    LeagueEntry e = MakeEntry(1, name, 100);
    EXPECT_EQ(IsEmptyEntry(e), empty) << '"' << name << '"';
  }
  EXPECT_TRUE(IsEmptyEntry(LeagueEntry{}));
}

TEST(LeagueRules, RangeCheckAndAppendLimit) {
  const struct {
    // Record 0 is the header, so valid numbers run from 1 to records - 1. With 2 records only 1 is
    // valid; with 1 or 0 records no number is.
    int32_t number, records;
    bool valid;
  } cases[] = {{1, 2, true}, {0, 2, false}, {2, 2, false}, {-1, 5, false},
               {50, 51, true}, {1, 1, false}, {1, 0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(LeagueNumberInRange(c.number, c.records), c.valid) << c.number << " of " << c.records;
  }
  // The argument is the record count including the header: 50 records mean 49 BBSs and room for
  // one more, 51 mean the league is full.
  EXPECT_TRUE(CanAppendBbs(1));
  EXPECT_TRUE(CanAppendBbs(50));  // becomes BBS 50
  EXPECT_FALSE(CanAppendBbs(51));
}

// Each BBS stands at the index equal to its number. The last two names differ only in case, so a
// search that ignores case has two candidates.
std::vector<BbsListEntry> SampleList() {
  return {BbsListHeader(),
          {1, "FIRST BBS", "A", "", ""},
          {2, "THE OIL PATCH", "B", "", ""},
          {3, "the oil patch", "C", "", ""}};
}

TEST(LeagueRules, FindsOwnNumberApartFromCaseAndOuterBlanks) {
  const std::vector<BbsListEntry> list = SampleList();
  EXPECT_EQ(FindOwnLeagueNumber(list, "  the Oil Patch   "), "2");  // the first match wins
  EXPECT_EQ(FindOwnLeagueNumber(list, "FIRST BBS"), "1");
  EXPECT_EQ(FindOwnLeagueNumber(list, "FIRST  BBS"), "0");  // inner blanks count
  EXPECT_EQ(FindOwnLeagueNumber(list, "HEADER RECORD"), "0");  // the header is no BBS
  EXPECT_EQ(FindOwnLeagueNumber(std::vector<BbsListEntry>{BbsListHeader()}, "FIRST BBS"), "0");
  // An empty list without even a header gives the same "0" as an unknown name.
  EXPECT_EQ(FindOwnLeagueNumber({}, "FIRST BBS"), "0");
}

TEST(LeagueRules, HeaderRecordAndDailyFileName) {
  Bytes header(91, 0);
  PutText(header, 2, "HEADER RECORD", 30);
  PutText(header, 33, "Version 1.0", 20);
  EXPECT_EQ(Encode(BbsListHeader()), header);

  // The league number goes into the name without leading zeros.
  EXPECT_EQ(DailyScoreFileName(7), "OIL-7.DAT");
  EXPECT_EQ(DailyScoreFileName(12), "OIL-12.DAT");
}

// ---- Files ---------------------------------------------------------------

namespace fs = std::filesystem;

// Get and Put move raw bytes past the library, so a test can check what is really on disk or plant
// a damaged file. Numbers goes through the library and gives a compact view of an open list.
class LeagueFiles : public test::TempDirTest {
 protected:
  LeagueFiles() : TempDirTest("vek_league_") {}
  Bytes Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void Put(const std::string& name, const Bytes& bytes) const {
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Numbers and names of every record of an open list.
  static std::vector<std::pair<int, std::string>> Numbers(const RecordFile& file) {
    std::vector<BbsListEntry> list;
    // A plain expectation, because the fatal kind returns nothing and cannot be used in a function
    // with a result.
    EXPECT_EQ(ReadBbsList(file, list), 0);
    std::vector<std::pair<int, std::string>> out;
    for (const BbsListEntry& bbs : list) out.emplace_back(bbs.Number, bbs.Name);
    return out;
  }
};

// 99 lies outside the numbers a league can have, so a record that kept it instead of being
// numbered by AppendBbs would stand out.
BbsListEntry Bbs(std::string name) { return {99, std::move(name), "Sysop", "City", "555-1212"}; }

TEST_F(LeagueFiles, BbsListGrowsByAppendAndRenumbersOnDelete) {
  RecordFile list;
  ASSERT_EQ(CreateBbsList(list, Path("MASTIBBS.DAT")), 0);
  EXPECT_EQ(Get("MASTIBBS.DAT"), Encode(BbsListHeader()));
  for (const char* name : {"ONE", "TWO", "THREE", "FOUR"}) {
    const AppendBbsResult added = AppendBbs(list, Bbs(name));
    EXPECT_EQ(added.DosError, 0);
    EXPECT_FALSE(added.Refused);
  }
  using Rows = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(Numbers(list), (Rows{{0, "HEADER RECORD"}, {1, "ONE"}, {2, "TWO"}, {3, "THREE"}, {4, "FOUR"}}));

  // The records behind the deleted one move up and take the number of their new place: THREE goes
  // from 3 to 2, FOUR from 4 to 3, and the file shrinks by one record.
  EXPECT_EQ(DeleteBbs(list, 2), 0);
  EXPECT_EQ(Numbers(list), (Rows{{0, "HEADER RECORD"}, {1, "ONE"}, {2, "THREE"}, {3, "FOUR"}}));
  EXPECT_EQ(Get("MASTIBBS.DAT").size(), 4u * 91);

  EXPECT_EQ(DeleteBbs(list, 3), 0);  // the last one: the file is just cut
  EXPECT_EQ(Numbers(list), (Rows{{0, "HEADER RECORD"}, {1, "ONE"}, {2, "THREE"}}));

  // Three records are left, so 1 and 2 are the only numbers to delete. The header, the number just
  // past the end and a negative one are refused, and the file keeps its length.
  for (int32_t outside : {0, 3, -1}) EXPECT_EQ(DeleteBbs(list, outside), -1) << outside;
  EXPECT_EQ(list.RecordCount(), 3);

  // The list stays usable by another opener; the sysop field of a moved record survives.
  list.Close();
  RecordFile again;
  ASSERT_EQ(OpenBbsList(again, Path("MASTIBBS.DAT")), 0);
  BbsListEntry moved;
  ASSERT_EQ(ReadBbsRecord(again, 2, moved), 0);
  EXPECT_EQ(moved, (BbsListEntry{2, "THREE", "Sysop", "City", "555-1212"}));
}

TEST_F(LeagueFiles, AppendStopsAtFiftyBbss) {
  RecordFile list;
  ASSERT_EQ(CreateBbsList(list, Path("MASTIBBS.DAT")), 0);
  // Stops one short of the limit: 49 BBSs and the header make 50 records.
  for (int i = 1; i <= 49; ++i) ASSERT_EQ(AppendBbs(list, Bbs("BBS" + std::to_string(i))).Number, i);
  ASSERT_EQ(list.RecordCount(), 50);

  const AppendBbsResult fiftieth = AppendBbs(list, Bbs("FIFTY"));
  EXPECT_FALSE(fiftieth.Refused);
  EXPECT_EQ(fiftieth.Number, 50);

  const AppendBbsResult refused = AppendBbs(list, Bbs("ONE TOO MANY"));
  EXPECT_TRUE(refused.Refused);
  // A full league is a refusal and not a file error, so callers have to look at Refused as well as
  // DosError.
  EXPECT_EQ(refused.DosError, 0);
  EXPECT_EQ(list.RecordCount(), 51);
  EXPECT_EQ(kLeagueFullMessage, "Sorry, only 50 BBSs can be in a league...");
}

TEST_F(LeagueFiles, AppendToAListWithoutItsHeaderWritesTheHeaderFirst) {
  // A file of no bytes at all: it opens without error but has no header.
  Put("MASTIBBS.DAT", {});
  RecordFile list;
  ASSERT_EQ(OpenBbsList(list, Path("MASTIBBS.DAT")), 0);
  EXPECT_EQ(AppendBbs(list, Bbs("ONLY")).Number, 1);
  using Rows = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(Numbers(list), (Rows{{0, "HEADER RECORD"}, {1, "ONLY"}}));
}

TEST_F(LeagueFiles, OwnNumberLookupReportsAMissingListAndAnUnknownName) {
  const std::string path = Path("MASTIBBS.DAT");
  OwnLeagueNumber missing = FindOwnLeagueNumberInFile(path, "ONE");
  EXPECT_EQ(missing.Number, "0");
  // Both messages come, in this order: a missing list also means that the name was not found. A
  // list that exists without the name gives only the second.
  EXPECT_EQ(missing.Messages, (std::vector<std::string_view>{"MASTIBBS.DAT File Not Found!!!",
                                                             "BBS not found in InterBBS List!!!"}));

  RecordFile list;
  ASSERT_EQ(CreateBbsList(list, path), 0);
  OwnLeagueNumber header_only = FindOwnLeagueNumberInFile(path, "ONE");
  EXPECT_EQ(header_only.Number, "0");
  EXPECT_EQ(header_only.Messages, (std::vector<std::string_view>{"BBS not found in InterBBS List!!!"}));

  // Another BBS goes in first, so the expected number 2 cannot be mistaken for a default or a
  // first record.
  AppendBbs(list, Bbs("ZERO"));
  AppendBbs(list, Bbs("THE ONE"));
  OwnLeagueNumber found = FindOwnLeagueNumberInFile(path, "  the one ");  // while the utility holds it
  EXPECT_EQ(found.Number, "2");
  EXPECT_TRUE(found.Messages.empty());
  EXPECT_EQ(found.DosError, 0);
}

TEST_F(LeagueFiles, ScoreFilesAreWrittenWholeAndReadBack) {
  const LeagueScoreFile league = SampleScoreFile();
  ASSERT_EQ(WriteLeagueScoreFile(Path("VOIBBS.DAT"), league), 0);
  EXPECT_EQ(Get("VOIBBS.DAT"), Encode(league));
  LeagueScoreFile read;
  // Opening works through a mode shared by the whole program. It is set here to a known value, so
  // the check after the read can tell whether the call put it back.
  SetOpenMode(open_mode::kRead);
  EXPECT_EQ(ReadLeagueScoreFile(Path("VOIBBS.DAT"), kLeagueSharedMode, read), 0);
  EXPECT_EQ(read, league);
  EXPECT_EQ(CurrentOpenMode(), open_mode::kRead);  // the program's mode is left as it was

  DailyScoreFile daily;
  daily.Date = "03/15/94";
  daily.Entries[0] = MakeEntry(12, "FIRST", 90000);
  const std::string name = Path(DailyScoreFileName(12));
  ASSERT_EQ(WriteDailyScoreFile(name, daily), 0);
  DailyScoreFile daily_read;
  EXPECT_EQ(ReadDailyScoreFile(name, daily_read), 0);
  EXPECT_EQ(daily_read, daily);
  EXPECT_TRUE(fs::exists(dir_ / "OIL-12.DAT"));
}

TEST_F(LeagueFiles, ScoreFileReadErrors) {
  LeagueScoreFile read;
  EXPECT_EQ(ReadLeagueScoreFile(Path("VOIBBS.DAT"), kLeagueSharedMode, read), 2);

  // One byte less than a whole file. A missing file gives 2 and a short one 100, so callers can
  // tell the two apart.
  Bytes short_file = Encode(SampleScoreFile());
  short_file.pop_back();
  Put("VOIBBS.DAT", short_file);
  EXPECT_EQ(ReadLeagueScoreFile(Path("VOIBBS.DAT"), kLeagueSharedMode, read), 100);

  DailyScoreFile daily;
  // The daily file follows the same rule, here with 100 of its 569 bytes.
  Put("OIL-3.DAT", Bytes(100, 0));
  EXPECT_EQ(ReadDailyScoreFile(Path("OIL-3.DAT"), daily), 100);
}

TEST_F(LeagueFiles, TheUtilityCannotReadTheScoreFileWhileTheDoorHasItOpen) {
  ASSERT_EQ(WriteLeagueScoreFile(Path("VOIBBS.DAT"), SampleScoreFile()), 0);
  RecordFile door;
  // The mode has to be set before Open, which takes it from there. The whole file is opened as a
  // single record of 4989 bytes.
  SetOpenMode(kLeagueSharedMode);
  ASSERT_EQ(door.Open(Path("VOIBBS.DAT"), 4989), 0);
  LeagueScoreFile read;
  EXPECT_EQ(ReadLeagueScoreFile(Path("VOIBBS.DAT"), kLeagueExclusiveMode, read), 5);
  EXPECT_EQ(ReadLeagueScoreFile(Path("VOIBBS.DAT"), kLeagueSharedMode, read), 0);  // another node's door
  door.Close();
  // The same call succeeds once the door has closed the file, so the earlier 5 came from the open
  // file and not from its contents.
  EXPECT_EQ(ReadLeagueScoreFile(Path("VOIBBS.DAT"), kLeagueExclusiveMode, read), 0);
}

}  // namespace
}  // namespace vek
