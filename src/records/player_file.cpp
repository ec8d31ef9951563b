#include "records/player_file.h"

#include <algorithm>
#include <vector>

#include "platform/files/byte_codec.h"
#include "platform/process/program_end.h"
#include "platform/files/record_pieces.h"
#include "records/damaged_files.h"
#include "text/format.h"

namespace vek {

namespace {

static_assert(11 + 16 + 9 + 1 + 1 + 1 + 2 + 4 + 31 == kPlayerRecordSize);

// A lock on this record number (about 1.5 GB into the file, far past any
// real player) serialises the nodes that append new players.
constexpr int32_t kAppendLockRecord = 20000000;
// The record number after it stands for HISCORE.DAT and the bulletins.
constexpr int32_t kScoresLockRecord = kAppendLockRecord + 1;

bool DayPlayed(const PlayerRecord& record, int day) {
  return day >= 1 && day <= 31 && record.DayFlags[day - 1] == 1;
}

}  // namespace

uint8_t GamesPerDayLimit(const GameConfig& config) {
  return static_cast<uint8_t>(std::clamp<int>(NumberOfText(config.GamesPerDay), 0, 255));
}

void KeepGamesLeftInLimit(PlayerRecord& record, const GameConfig& config) {
  record.GamesLeft = std::min(record.GamesLeft, GamesPerDayLimit(config));
}

std::array<uint8_t, kPlayerRecordSize> EncodePlayerRecord(const PlayerRecord& record) {
  std::vector<uint8_t> bytes;
  ByteWriter w(bytes);
  w.Str(record.FirstName, 10);
  w.Str(record.LastName, 15);
  w.Str(record.LastPlayDate, 8);
  w.U8(record.ExtraDaysLeft);
  w.U8(record.GamesLeft);
  w.U8(record.DaysPlayed);
  w.I16(record.GamesPlayed);
  w.I32(record.TotalMoney);
  w.Bytes(record.DayFlags);
  std::array<uint8_t, kPlayerRecordSize> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

PlayerRecord DecodePlayerRecord(std::span<const uint8_t> bytes) {
  ByteReader r(bytes);
  PlayerRecord record;
  record.FirstName = r.Str(10);
  record.LastName = r.Str(15);
  record.LastPlayDate = r.Str(8);
  record.ExtraDaysLeft = r.U8();
  record.GamesLeft = r.U8();
  record.DaysPlayed = r.U8();
  record.GamesPlayed = r.I16();
  record.TotalMoney = r.I32();
  for (auto& flag : record.DayFlags) flag = r.U8();
  return record;
}

PlayerRecord PlayerHeaderRecord() {
  PlayerRecord header;
  header.FirstName = "1.0";
  return header;
}

void ResetMonthlyFields(PlayerRecord& record) {
  record.DaysPlayed = 0;
  record.GamesPlayed = 0;
  record.TotalMoney = 0;
  record.DayFlags.fill(0);
}

void RequireFileSharing(RecordHost& host) {
  if (!ShareInstalled()) host.FatalError("DOS Share must be installed for Multi-User Mode");
}

void PlayerFile::OpenPlayerFile() {
  SetOpenMode(open_mode::kReadWrite | open_mode::kDenyNone);
  const auto header = EncodePlayerRecord(PlayerHeaderRecord());
  // A first start creates the file whole with its header, so a node starting
  // at the same moment finds either no file or a whole one. A file without a
  // whole header is set aside and a fresh one made.
  constexpr int kAttempts = 10;
  int opened = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    CheckIo(CreateWhole(kPlayerFileName,
                        std::string_view(reinterpret_cast<const char*>(header.data()),
                                         header.size())));
    opened = file_.Open(kPlayerFileName, kPlayerRecordSize);
    if (opened == 0 && file_.RecordCount() >= 1) {
      std::vector<uint8_t> bytes;
      CheckIo(file_.Read(0, bytes));
      record_ = DecodePlayerRecord(bytes);
      index_ = 0;
      return;
    }
    if (opened != 0 && opened != kDosFileNotFound) CheckIo(opened);
    file_.Close();
    SetAsideDamagedFile(host_.GetClock(), context_.LogFileName, kPlayerFileName,
                        kPlayerRecordSize);
  }
  CheckIo(opened != 0 ? opened : 100);
}

// The file is read a piece of records at a time; only the two name fields
// of each record are decoded until the caller's record turns up.
int32_t PlayerFile::FindRecord(const std::string& first, const std::string& last, int32_t from,
                               int32_t to) {
  std::vector<uint8_t> piece;
  const int32_t per_piece = RecordsPerPiece(file_);
  for (int32_t start = from; start < to; start += per_piece) {
    const int32_t count = std::min(per_piece, to - start);
    CheckIo(ReadRecords(file_, start, count, piece));
    for (int32_t k = 0; k < count; ++k) {
      std::span<const uint8_t> bytes(piece.data() + static_cast<size_t>(k) * kPlayerRecordSize,
                                     kPlayerRecordSize);
      ByteReader names(bytes);
      if (UpperCase(names.Str(10)) != first || UpperCase(names.Str(15)) != last) continue;
      record_ = DecodePlayerRecord(bytes);
      KeepGamesLeftInLimit(record_, config_);
      return start + k;
    }
  }
  return 0;
}

void PlayerFile::FindOrCreatePlayer(std::string_view first_name, std::string_view last_name) {
  const std::string first = UpperCase(first_name.substr(0, 10));
  const std::string last = UpperCase(last_name.substr(0, 15));

  int32_t searched_to = std::max<int32_t>(file_.RecordCount(), 1);
  if (int32_t found = FindRecord(first, last, 1, searched_to)) {
    index_ = found;
    return;
  }

  // Finding the end and writing the new record happen under the append lock,
  // so two nodes adding players at once never take the same record number.
  // Records another node appended since the search are searched too.
  if (!Retry(true, kAppendLockRecord, 1))
    host_.FatalError("Error trying to lock user record number: " + IntToText(searched_to));
  int32_t end = std::max<int32_t>(file_.RecordCount(), 1);
  if (int32_t found = FindRecord(first, last, searched_to, end)) {
    index_ = found;
  } else {
    PlayerRecord fresh;
    fresh.FirstName = first;
    fresh.LastName = last;
    fresh.LastPlayDate = context_.TodayText;
    fresh.ExtraDaysLeft = static_cast<uint8_t>(config_.TotalExtraDays);
    fresh.GamesLeft = static_cast<uint8_t>(NumberOfText(config_.GamesPerDay));
    record_ = fresh;
    index_ = end;
    WritePlayerRecord(index_);
  }
  if (!Retry(false, kAppendLockRecord, 1))
    host_.FatalError("Error trying to unlock user record number: " + IntToText(end));
}

bool PlayerFile::Retry(bool lock, int32_t first, int32_t count) {
  Clock& clock = host_.GetClock();
  for (int attempt = 1; attempt <= kLockAttempts; ++attempt) {
    if (lock ? LockRecords(file_, first, count) : UnlockRecords(file_, first, count)) return true;
    // Another node holds the range for a moment: give it time to finish.
    clock.SleepMs(1);
  }
  return false;
}

void PlayerFile::LockScores() {
  if (!file_.IsOpen()) return;
  if (!Retry(true, kScoresLockRecord, 1))
    host_.FatalError("Error trying to lock the high score file");
}

void PlayerFile::UnlockScores() {
  // Never fails on a lock this file holds; closing the file would drop it anyway.
  if (file_.IsOpen()) UnlockRecords(file_, kScoresLockRecord, 1);
}

void PlayerFile::WritePlayerRecord(int32_t index) {
  if (!Retry(true, index, 1))
    host_.FatalError("Error trying to lock user record number: " + IntToText(index));
  auto bytes = EncodePlayerRecord(record_);
  CheckIo(file_.Write(index, bytes));
  if (!Retry(false, index, 1))
    host_.FatalError("Error trying to unlock user record number: " + IntToText(index));
}

PlayAllowance PlayerFile::Allowance() const {
  if (!DayPlayed(record_, context_.PlayDay)) return PlayAllowance::kFirstGameOfDay;
  const bool played_today = record_.LastPlayDate == context_.TodayText;
  if (played_today && record_.GamesLeft > 0) return PlayAllowance::kAnotherGame;
  if (played_today && record_.ExtraDaysLeft > 0 && context_.TodayDay > config_.ExtraStartDay)
    return PlayAllowance::kMakeUpDaysOnly;
  return PlayAllowance::kNothingLeft;
}

void PlayerFile::ReadOwnRecord() {
  std::vector<uint8_t> bytes;
  CheckIo(file_.Read(index_, bytes));
  record_ = DecodePlayerRecord(bytes);
  KeepGamesLeftInLimit(record_, config_);
  // Figures of a month before the session's were reset by the month's
  // maintenance (or belong to a month this session has left): none is kept.
  if (MonthOfDate(record_.LastPlayDate) != MonthOfDate(context_.TodayText) &&
      DateOrder(record_.LastPlayDate) < DateOrder(context_.TodayText))
    ResetMonthlyFields(record_);
}

void PlayerFile::Refresh() {
  if (index_ < 1 || !file_.IsOpen()) return;
  if (!Retry(true, index_, 1))
    host_.FatalError("Error trying to lock user record number: " + IntToText(index_));
  ReadOwnRecord();
  if (!Retry(false, index_, 1))
    host_.FatalError("Error trying to unlock user record number: " + IntToText(index_));
}

void PlayerFile::RecordGamePlayed(int32_t final_money) {
  const bool stored = index_ >= 1 && file_.IsOpen();
  // The record is read again under its lock and the game added to what is
  // there: the same caller playing on another node has booked games since
  // this session read it, and none of them may be lost.
  if (stored && !Retry(true, index_, 1))
    host_.FatalError("Error trying to lock user record number: " + IntToText(index_));
  if (stored) ReadOwnRecord();

  // Games left is an 8-bit count that never goes below 0: with no number of
  // games configured, or a game booked when none were left (another node
  // used the last one), it stays 0 and the play loop ends after the game.
  const uint8_t per_day = GamesPerDayLimit(config_);
  const uint8_t first_of_day = per_day > 0 ? static_cast<uint8_t>(per_day - 1) : 0;
  // Another node has booked a later day (this session began before
  // midnight): the game counts, but the day's allowance and date are that
  // later day's and stay.
  const bool later_day_booked = DateOrder(record_.LastPlayDate) > DateOrder(context_.TodayText);
  if (!later_day_booked) {
    if (record_.LastPlayDate == context_.TodayText)
      record_.GamesLeft = record_.GamesLeft > 0 ? static_cast<uint8_t>(record_.GamesLeft - 1) : 0;
    else
      record_.GamesLeft = first_of_day;
  }
  record_.GamesPlayed = static_cast<int16_t>(record_.GamesPlayed + 1);
  record_.TotalMoney = static_cast<int32_t>(static_cast<uint32_t>(record_.TotalMoney) +
                                            static_cast<uint32_t>(final_money));
  if (!DayPlayed(record_, context_.PlayDay)) {
    // No extra days left stays no extra days left (an 8-bit count would wrap to 255).
    if (record_.ExtraDaysLeft > 0) --record_.ExtraDaysLeft;
    if (!later_day_booked) record_.GamesLeft = first_of_day;
    record_.DaysPlayed = static_cast<uint8_t>(record_.DaysPlayed + 1);
  }
  if (context_.PlayDay >= 1 && context_.PlayDay <= 31) record_.DayFlags[context_.PlayDay - 1] = 1;
  context_.GameNumber = static_cast<int16_t>(context_.GameNumber + 1);
  if (!later_day_booked) record_.LastPlayDate = context_.TodayText;

  if (!stored) {
    WritePlayerRecord(index_);
    return;
  }
  CheckIo(file_.Write(index_, EncodePlayerRecord(record_)));
  if (!Retry(false, index_, 1))
    host_.FatalError("Error trying to unlock user record number: " + IntToText(index_));
}

void PlayerFile::JoinNewMonth(const std::string& today_text) {
  if (index_ >= 1) {
    std::vector<uint8_t> bytes;
    CheckIo(file_.Read(index_, bytes));
    record_ = DecodePlayerRecord(bytes);
    KeepGamesLeftInLimit(record_, config_);
    // Games a session of the new month booked stay; anything else is of a
    // month that has been closed.
    if (MonthOfDate(record_.LastPlayDate) != MonthOfDate(today_text)) ResetMonthlyFields(record_);
  }
  context_.TodayText = today_text;
  context_.TodayDay = DayOfDate(today_text);
  context_.PlayDay = context_.TodayDay;
}

bool PlayerFile::AllDaysPlayedToToday() const {
  for (int day = 1; day <= context_.TodayDay; ++day)
    if (!DayPlayed(record_, day)) return false;
  return true;
}

void PlayerFile::ClosePlayerFile() { file_.Close(); }

}  // namespace vek
