// CPU time of the logon lookup in OILUSER.DAT of 1,000, 10,000 and 100,000
// players, the caller being the last record and absent; and the monthly
// maintenance that closes last month for 100,000 and 1,000,000 players (every
// record of OILUSER.DAT reset, HISCORE.DAT and both bulletins rewritten) beside
// the same file read and written back unchanged in the same pieces. The median
// of five runs each, one line per figure (read by bench/speed.py). Runs in a
// temporary directory.
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "door/door_session.h"
#include "door/terminal.h"
#include "screens/record_screens.h"
#include "screens/widgets.h"
#include "platform/process/clock.h"
#include "platform/files/files.h"
#include "platform/files/record_pieces.h"
#include "platform/screen/screen_buffer.h"
#include "records/high_scores.h"
#include "records/monthly.h"
#include "records/player_file.h"
#include "text/format.h"

namespace {

using namespace vek;

// The count is odd so that the sorted times have one middle value: with 5 runs, index 5 / 2 = 2 is
// the third of five.
constexpr int kRuns = 5;

// Processor time used so far by the whole process, kernel work included. Time spent waiting for
// the disk does not count, and only the difference of two readings is of use.
double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double Median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

double MedianCpuMs(const std::function<void()>& prepare, const std::function<void()>& run) {
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    prepare();
    double start = CpuMs();
    run();
    ms.push_back(CpuMs() - start);
  }
  return Median(ms);
}

struct Timing {
  double wall_ms = 0;
  double cpu_ms = 0;
};

// Medians of the wall and processor time of `run`, each run after `prepare`.
Timing MedianTiming(const std::function<void()>& prepare, const std::function<void()>& run) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < kRuns; ++i) {
    prepare();
    double start_wall = WallMs();
    double start_cpu = CpuMs();
    run();
    cpu.push_back(CpuMs() - start_cpu);
    wall.push_back(WallMs() - start_wall);
  }
  return {Median(wall), Median(cpu)};
}

// The name is built from the number so that main can ask for a chosen record: Player(1000) is
// FIRST1000 LAST1000. At the largest count used, TotalMoney is 1000 * 100,000 = 100,000,000, which
// still fits a 32-bit int.
PlayerRecord Player(int i) {
  PlayerRecord p;
  p.FirstName = "FIRST" + std::to_string(i);
  p.LastName = "LAST" + std::to_string(i);
  p.LastPlayDate = "11/30/26";
  p.GamesPlayed = 3;
  p.TotalMoney = 1000 * i;
  p.DayFlags[4] = 1;
  return p;
}

// OILUSER.DAT with its header and `count` players.
void WritePlayers(int count) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(count + 1) * kPlayerRecordSize);
  auto add = [&bytes](const PlayerRecord& p) {
    auto r = EncodePlayerRecord(p);
    bytes.append(reinterpret_cast<const char*>(r.data()), r.size());
  };
  // The header takes the first place, so player i lies i records into the file and the file holds
  // count + 1 records.
  add(PlayerHeaderRecord());
  for (int i = 1; i <= count; ++i) add(Player(i));
  // Without the new file the figures would be for the wrong number of players, so the benchmark
  // stops here.
  if (ReplaceFile(kPlayerFileName, bytes) != 0) std::abort();
}

struct Session {
  ScreenBuffer screen;
  DoorSession session;
  std::unique_ptr<Door> door;
  std::unique_ptr<Widgets> widgets;
  std::unique_ptr<RecordScreens> host;
  GameConfig config;
  PlayContext context = PlayContext::ForDate("12/22/26", "VEKOIL.1");

  Session() {
    session.UserName = "Bench Caller";
    session.MinutesAllowed = 60;
    screen.SetWindow(1, 23);
    DoorDevices devices;
    devices.clock = &SystemClock();
    devices.screen = &screen;
    door = std::make_unique<Door>(session, devices);
    widgets = std::make_unique<Widgets>(*door, "Bench BBS", true);
    host = std::make_unique<RecordScreens>(*widgets);
    config.GamesPerDay = "4";
    config.AsciiBulletinPath = "PLAIN.BLT";
    config.AnsiBulletinPath = "COLOR.BLT";
  }
};

// HISCORE.DAT as last month left it, so that the next session closes the month.
void WriteLastMonthsScores() {
  HighScoreRecord record;
  record.MaintenanceDate = "11/01/26";
  const auto bytes = EncodeHighScoreRecord(record);
  if (ReplaceFile(kHighScoreFileName,
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) != 0)
    std::abort();
}

PlayerRecord ReadPlayer(int32_t index) {
  RecordFile f;
  std::vector<uint8_t> bytes;
  if (f.Open(kPlayerFileName, kPlayerRecordSize) != 0 || f.Read(index, bytes) != 0) std::abort();
  return DecodePlayerRecord(bytes);
}

// The maintenance as the door's session start runs it: HISCORE.DAT read, then
// the month closed. Fails unless every player's month was really reset.
void MonthlyReset(Session& s, int count) {
  PlayerFile players(*s.host, s.config, s.context);
  players.OpenPlayerFile();
  HighScores scores(players, s.config, s.context, "Bench Caller");
  scores.ReadHighScores();
  if (scores.Record().MaintenanceDate != "11/01/26") std::abort();
  MonthlyMaintenance(*s.host, players, scores, s.config, s.context);
  players.ClosePlayerFile();
  for (int32_t index : {1, count / 2, count}) {
    const PlayerRecord p = ReadPlayer(index);
    if (p.GamesPlayed != 0 || p.TotalMoney != 0 || p.DayFlags[4] != 0) std::abort();
  }
}

// OILUSER.DAT read and written back unchanged, in the pieces the reset uses.
void RewriteUnchanged() {
  RecordFile file;
  if (file.Open(kPlayerFileName, kPlayerRecordSize) != 0) std::abort();
  const int32_t count = file.RecordCount();
  const int32_t per_piece = RecordsPerPiece(file);
  std::vector<uint8_t> piece;
  for (int32_t start = 1; start < count; start += per_piece) {
    const int32_t n = std::min(per_piece, count - start);
    if (ReadRecords(file, start, n, piece) != 0 || file.Write(start, piece) != 0) std::abort();
  }
}

void Lookup(Session& s, const std::string& first, const std::string& last) {
  PlayerFile players(*s.host, s.config, s.context);
  players.OpenPlayerFile();
  players.FindOrCreatePlayer(first, last);
  players.ClosePlayerFile();
}

}  // namespace

int main() {
  std::string pattern = (std::filesystem::temp_directory_path() / "veklookup.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  std::filesystem::current_path(pattern);
  Session s;
  for (int count : {1000, 10000, 100000}) {
    WritePlayers(count);
    std::string n = std::to_string(count);
    double last = MedianCpuMs([] {}, [&] { Lookup(s, "FIRST" + n, "LAST" + n); });
    // The absent caller is appended: the file is cut back before each run.
    double absent = MedianCpuMs(
        [&] {
          RecordFile f;
          f.Open(kPlayerFileName, kPlayerRecordSize);
          f.Truncate(count + 1);
        },
        [&] { Lookup(s, "NOBODY", "HERE"); });
    std::printf("lookup records=%d last_cpu_ms=%.2f absent_cpu_ms=%.2f\n", count, last, absent);
  }
  // The month closed: every record of a file written fresh (last month's
  // figures in each) reset, beside the same file's bytes alone.
  for (int count : {100000, 1000000}) {
    Timing reset = MedianTiming(
        [&] {
          WritePlayers(count);
          WriteLastMonthsScores();
        },
        [&] { MonthlyReset(s, count); });
    WritePlayers(count);
    Timing bytes = MedianTiming([] {}, [] { RewriteUnchanged(); });
    std::printf(
        "monthly records=%d cpu_ms=%.2f wall_ms=%.2f rewrite_cpu_ms=%.2f rewrite_wall_ms=%.2f "
        "ratio=%.2f\n",
        count, reset.cpu_ms, reset.wall_ms, bytes.cpu_ms, bytes.wall_ms,
        reset.cpu_ms / bytes.cpu_ms);
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(pattern);
  return 0;
}
