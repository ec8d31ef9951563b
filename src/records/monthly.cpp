#include "records/monthly.h"

#include <algorithm>
#include <span>
#include <vector>

#include "platform/process/program_end.h"
#include "platform/files/record_pieces.h"
#include "text/format.h"

namespace vek {

namespace {

// Clears the month's statistics of records 1 .. n-1 in place, reading and
// rewriting the file a piece of records at a time. The reset runs before any
// caller's record is loaded, without record locks.
void ResetPlayerRecords(RecordFile& file) {
  const int32_t count = file.RecordCount();
  const int32_t per_piece = RecordsPerPiece(file);
  std::vector<uint8_t> piece;
  for (int32_t start = 1; start < count; start += per_piece) {
    const int32_t n = std::min(per_piece, count - start);
    CheckIo(ReadRecords(file, start, n, piece));
    for (int32_t k = 0; k < n; ++k) {
      uint8_t* bytes = piece.data() + static_cast<size_t>(k) * kPlayerRecordSize;
      PlayerRecord record = DecodePlayerRecord(std::span<const uint8_t>(bytes, kPlayerRecordSize));
      ResetMonthlyFields(record);
      const auto encoded = EncodePlayerRecord(record);
      std::copy(encoded.begin(), encoded.end(), bytes);
    }
    CheckIo(file.Write(start, piece));
  }
}

}  // namespace

void MonthlyMaintenance(RecordHost& host, PlayerFile& players, HighScores& scores,
                        const GameConfig& config, const PlayContext& context) {
  auto done = [&] {
    return MonthOfDate(context.TodayText) == MonthOfDate(scores.Record().MaintenanceDate);
  };
  if (done()) return;
  // Under the high-score lock, and only when no other node has done it since
  // this one read HISCORE.DAT: a second run would reset the games played in
  // between.
  ScoresLock lock(players);
  scores.ReadHighScores();
  if (done()) return;

  host.MonthlyMaintenanceBegins();

  ResetPlayerRecords(players.File());

  HighScoreRecord& record = scores.Record();
  const HighScoreEntry& leader = record.Table[0];
  if (leader.Name != "ZZZ") {
    record.LastMonthName = leader.Name;
    record.LastMonthScore = leader.TotalMoney;
  }
  if (leader.TotalMoney > record.AllTimeScore) {
    record.AllTimeScore = leader.TotalMoney;
    record.AllTimeName = leader.Name;
  }
  record.MaintenanceDate = context.TodayText;
  scores.ClearScoreTable();
  scores.WriteHighScores();

  scores.WriteBulletinFromTable(config.AsciiBulletinPath, "ASCII");
  scores.WriteBulletinFromTable(config.AnsiBulletinPath, "ANSI");
  host.MonthlyMaintenanceDone();
}

}  // namespace vek
