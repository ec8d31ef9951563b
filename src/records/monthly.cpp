#include "records/monthly.h"

#include <vector>

#include "door/utils.h"
#include "platform/program_end.h"

namespace vek {

namespace {

// Step through records 1 .. n-1 and clear their month's statistics in place.
// The reset runs before any caller's record is loaded, without record locks.
void ResetPlayerRecords(RecordFile& file) {
  const int32_t count = file.RecordCount();
  std::vector<uint8_t> bytes;
  for (int32_t i = 1; i < count; ++i) {
    CheckIo(file.Read(i, bytes));
    PlayerRecord record = DecodePlayerRecord(bytes);
    ResetMonthlyFields(record);
    CheckIo(file.Write(i, EncodePlayerRecord(record)));
  }
}

}  // namespace

void MonthlyMaintenance(Widgets& widgets, PlayerFile& players, HighScores& scores,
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

  widgets.ScreenColor(15, 0);
  widgets.GetDoor().DoorClearScreen();
  widgets.WriteAt(1, 3, 14, 0,
                  PadCentre("Performing Monthly Maintenance Activities... Please wait.", 79, ' '));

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
  widgets.WriteAt(1, 5, 14, 0, PadCentre("All Done With Monthly Maintenance!!!", 79, ' '));
}

}  // namespace vek
