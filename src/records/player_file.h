// The player file OILUSER.DAT: one 76-byte record per caller with the
// month's statistics, the day flags and the daily allowance, shared by all
// nodes (deny-none opens, record writes under byte-range locks), and the
// daily play accounting built on it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "records/game_config.h"
#include "records/play_context.h"
#include "records/record_host.h"

namespace vek {

inline constexpr int kPlayerRecordSize = 76;
inline constexpr const char* kPlayerFileName = "OILUSER.DAT";

struct PlayerRecord {
  std::string FirstName;     // capacity 10, upper case; "1.0" in the header
  std::string LastName;      // capacity 15, upper case
  std::string LastPlayDate;  // capacity 8, "MM/DD/YY"
  uint8_t ExtraDaysLeft = 0;
  uint8_t GamesLeft = 0;
  uint8_t DaysPlayed = 0;
  int16_t GamesPlayed = 0;
  int32_t TotalMoney = 0;
  std::array<uint8_t, 31> DayFlags{};  // DayFlags[k - 1] is day k

  bool operator==(const PlayerRecord&) const = default;
};

std::array<uint8_t, kPlayerRecordSize> EncodePlayerRecord(const PlayerRecord& record);
PlayerRecord DecodePlayerRecord(std::span<const uint8_t> bytes);

// Record 0: "1.0" in the first-name field, zeros elsewhere.
PlayerRecord PlayerHeaderRecord();

// Clears the month's statistics of a record: days and games played, total
// money and the day flags.
void ResetMonthlyFields(PlayerRecord& record);

// The games a day of the configuration as the 8-bit count games left is:
// 0 for text that is no number, at most 255.
uint8_t GamesPerDayLimit(const GameConfig& config);
// A record read with more games left than a day gives (a damaged record, or
// the configuration lowered since) is read as the day's limit.
void KeepGamesLeftInLimit(PlayerRecord& record, const GameConfig& config);

// Ends the program through the host's fatal error when byte-range locks do not work.
void RequireFileSharing(RecordHost& host);

// Whether the caller may play now, by the record and the day's allowance.
enum class PlayAllowance {
  kFirstGameOfDay,  // the play day has not been played yet
  kAnotherGame,     // games are left today: the caller is asked for another
  kMakeUpDaysOnly,  // today's plays are used up, extra days are left
  kNothingLeft,     // neither: the play limit
};

// The open player file of a session with the caller's record and index.
class PlayerFile {
 public:
  PlayerFile(RecordHost& host, const GameConfig& config, PlayContext& context)
      : host_(host), config_(config), context_(context) {}

  // Opens OILUSER.DAT (deny none), creating it with its header record.
  void OpenPlayerFile();
  // Finds the caller's record by (first name, last name) without regard to
  // case, or appends a new one.
  void FindOrCreatePlayer(std::string_view first_name, std::string_view last_name);
  // Writes the caller's record at `index` under a lock of its 76 bytes.
  void WritePlayerRecord(int32_t index);
  // What the caller's record allows on the play day (the door's MayPlay
  // asks and shows what it means).
  PlayAllowance Allowance() const;
  // Reads the caller's record again from the file (under its lock): the
  // same caller on another node may have played since, and what the record
  // allows is what it holds now.
  void Refresh();
  // Books a finished game ending with `final_money` on the play day: the
  // caller's record is read again under its lock and the game added to it,
  // so games the same caller finished on other nodes meanwhile all stay.
  // Games left never goes below 0; when another node has booked a later day
  // (this session began before midnight), the game is counted and that
  // day's games left and date stay.
  void RecordGamePlayed(int32_t final_money);
  // Moves the session into the month another node has opened since the
  // caller's record was read (its monthly maintenance reset every record):
  // the record is read again from the file, with nothing of an older month
  // kept in it, and the session is dated `today_text`, the play day being
  // that day. The held record would otherwise carry the closed month back.
  // Called under the high-score lock, which the maintenance holds too.
  void JoinNewMonth(const std::string& today_text);
  // True when every day from the 1st to today has been played.
  bool AllDaysPlayedToToday() const;
  void ClosePlayerFile();

  PlayerRecord& Record() { return record_; }
  const PlayerRecord& Record() const { return record_; }
  int32_t RecordIndex() const { return index_; }
  RecordFile& File() { return file_; }
  Clock& GetClock() { return host_.GetClock(); }

  // The lock that makes a read, change and replace of HISCORE.DAT (and the
  // bulletins written from it) one step among all nodes: a byte-range lock
  // on the player file, which every node holds open. LockScores waits for a
  // node that holds it and ends the door with the host's fatal error when it never
  // comes free; without an open player file there is nobody to share with.
  void LockScores();
  void UnlockScores();

  // Lock attempts before a lock or unlock is given up.
  static constexpr int kLockAttempts = 100000;

 private:
  int32_t FindRecord(const std::string& first, const std::string& last, int32_t from,
                     int32_t to);
  // Retries a lock or unlock of `count` records from `first`, waiting 1 ms
  // between attempts; false when every attempt failed.
  bool Retry(bool lock, int32_t first, int32_t count);
  // Reads the record at index_ into record_ (the caller holds its lock).
  void ReadOwnRecord();

  RecordHost& host_;
  const GameConfig& config_;
  PlayContext& context_;
  RecordFile file_;
  PlayerRecord record_;
  int32_t index_ = 0;
};

// Holds the high-score lock for its lifetime.
class ScoresLock {
 public:
  explicit ScoresLock(PlayerFile& players) : players_(players) { players_.LockScores(); }
  ~ScoresLock() { players_.UnlockScores(); }
  ScoresLock(const ScoresLock&) = delete;
  ScoresLock& operator=(const ScoresLock&) = delete;

 private:
  PlayerFile& players_;
};

}  // namespace vek
