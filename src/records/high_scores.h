// The high-score file HISCORE.DAT (the month's ten best players with the
// all-time and last month's best) and the plain and ANSI score bulletins
// rewritten from it after every game.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "records/game_config.h"
#include "records/play_context.h"
#include "records/player_file.h"

namespace vek {

inline constexpr int kHighScoreEntrySize = 47;
inline constexpr int kHighScoreRecordSize = 549;
inline constexpr const char* kHighScoreFileName = "HISCORE.DAT";

struct HighScoreEntry {
  std::string Name = "ZZZ";                // capacity 30; "ZZZ" marks an empty entry
  std::string LastPlayDate = "        ";  // capacity 8
  uint8_t DaysPlayed = 0;
  int16_t GamesPlayed = 0;
  int32_t TotalMoney = 0;

  bool operator==(const HighScoreEntry&) const = default;
};

struct HighScoreRecord {
  std::string MaintenanceDate;         // capacity 8
  std::string AllTimeName = "NO ONE";  // capacity 30
  int32_t AllTimeScore = 0;
  std::string LastMonthName = "NO ONE";  // capacity 30
  int32_t LastMonthScore = 0;
  std::array<HighScoreEntry, 10> Table{};  // best first

  bool operator==(const HighScoreRecord&) const = default;
};

std::array<uint8_t, kHighScoreEntrySize> EncodeHighScoreEntry(const HighScoreEntry& entry);
HighScoreEntry DecodeHighScoreEntry(std::span<const uint8_t> bytes);
std::array<uint8_t, kHighScoreRecordSize> EncodeHighScoreRecord(const HighScoreRecord& record);
HighScoreRecord DecodeHighScoreRecord(std::span<const uint8_t> bytes);

// Sorts by total money, best first, with the exchange procedure whose order
// of equal totals other nodes' bulletins and the league report show.
void SortScoreEntries(std::array<HighScoreEntry, 11>& entries);

// Enters the caller into the table: refreshes the caller's entry, or puts
// the caller in an eleventh place, sorts, and keeps the best ten.
void EnterCaller(std::array<HighScoreEntry, 10>& table, std::string_view caller_name,
                 const PlayerRecord& caller);

// The whole bulletin file of a table: plain for "ASCII", ANSI for any
// other kind; lines end in CR LF.
std::string BulletinText(const HighScoreRecord& record, std::string_view kind);

class HighScores {
 public:
  // `caller_name` is the caller's full name as the drop file gave it.
  HighScores(PlayerFile& players, const GameConfig& config, PlayContext& context,
             std::string caller_name)
      : players_(players), config_(config), context_(context), caller_name_(std::move(caller_name)) {}

  // Loads HISCORE.DAT, creating it when it does not exist; a file shorter
  // than its record (or not a file) is set aside and a new one created.
  void ReadHighScores();
  // Writes a new HISCORE.DAT dated today, with nobody in it, unless another
  // node has just made one; true when this call made it (the record in
  // memory is then the new one).
  bool CreateHighScores();
  // Rewrites HISCORE.DAT from memory.
  void WriteHighScores();
  void ClearScoreTable();
  // After a game (mode empty): books the game ending with `final_money` in
  // the player file, then enters the caller and rewrites both bulletins and
  // HISCORE.DAT. "NOUSERUPDATE" does the same without booking a game. The
  // whole update holds the high-score lock, so games that end together on
  // several nodes are all counted. When another node has closed the
  // session's month meanwhile, the session joins the new month first
  // (PlayerFile::JoinNewMonth).
  void UpdateScoresAndBulletins(std::string_view mode, int32_t final_money = 0);
  // Enters the caller, sorts, rewrites one bulletin and HISCORE.DAT.
  void WriteBulletin(const std::string& path, std::string_view kind);
  // Rewrites one bulletin from the table as it is.
  void WriteBulletinFromTable(const std::string& path, std::string_view kind) const;

  HighScoreRecord& Record() { return record_; }
  const HighScoreRecord& Record() const { return record_; }

 private:
  PlayerFile& players_;
  const GameConfig& config_;
  PlayContext& context_;
  std::string caller_name_;
  HighScoreRecord record_;
};

}  // namespace vek
