// Every record decoder on any bytes, and the round trip: what a decoder
// gives, encoded again and decoded, gives the same record.
#include <span>
#include <vector>

#include "fuzz_support.h"
#include "league/league_files.h"
#include "records/high_scores.h"
#include "records/player_file.h"

namespace {

template <typename Decode, typename Record>
void RoundTrips(Decode decode, const Record& record) {
  std::vector<uint8_t> again = vek::Encode(record);
  auto twice = decode(std::span<const uint8_t>(again));
  vek::fuzz::Require(twice.has_value() && *twice == record, "a league record round-trips");
}

template <typename Decode>
void League(Decode decode, std::span<const uint8_t> bytes) {
  if (auto record = decode(bytes)) RoundTrips(decode, *record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> body(data + 1, data + size);
  const std::span<const uint8_t> bytes(body);
  // A record file's record has its exact size: the input is cut or padded to it.
  auto sized = [&](size_t record_size) {
    std::vector<uint8_t> out(body);
    out.resize(record_size, 0);
    return out;
  };
  switch (data[0] % 7) {
    case 0: {
      auto raw = sized(vek::kPlayerRecordSize);
      vek::PlayerRecord record = vek::DecodePlayerRecord(raw);
      auto again = vek::EncodePlayerRecord(record);
      vek::fuzz::Require(vek::DecodePlayerRecord(again) == record, "a player record round-trips");
      break;
    }
    case 1: {
      auto raw = sized(vek::kHighScoreRecordSize);
      vek::HighScoreRecord record = vek::DecodeHighScoreRecord(raw);
      auto again = vek::EncodeHighScoreRecord(record);
      vek::fuzz::Require(vek::DecodeHighScoreRecord(again) == record,
                         "a high-score record round-trips");
      // The bulletins are built from whatever the file held.
      (void)vek::BulletinText(record, "ASCII");
      (void)vek::BulletinText(record, "ANSI");
      break;
    }
    case 2: League(vek::DecodeLeagueEntry, bytes); break;
    case 3: League(vek::DecodeHighScorer, bytes); break;
    case 4: League(vek::DecodeBbsListEntry, bytes); break;
    case 5: {
      auto raw = sized(vek::kLeagueScoreFileSize);
      League(vek::DecodeLeagueScoreFile, std::span<const uint8_t>(raw));
      if (auto file = vek::DecodeLeagueScoreFile(raw)) (void)vek::IntegrityOk(*file);
      break;
    }
    case 6: {
      auto raw = sized(vek::kDailyScoreFileSize);
      League(vek::DecodeDailyScoreFile, std::span<const uint8_t>(raw));
      break;
    }
  }
  return 0;
}
