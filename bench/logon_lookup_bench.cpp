// CPU time of the logon lookup in OILUSER.DAT of 1,000, 10,000 and 100,000
// players, the caller being the last record and absent, and of the monthly
// reset of the whole file: the median of five runs each, in CPU ms, one line
// per figure (read by bench/speed.py). Runs in a temporary directory.
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/screen/screen_buffer.h"
#include "records/high_scores.h"
#include "records/monthly.h"
#include "records/player_file.h"
#include "text/format.h"

namespace {

using namespace vek;

constexpr int kRuns = 5;

double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double MedianCpuMs(const std::function<void()>& prepare, const std::function<void()>& run) {
  std::vector<double> ms;
  for (int i = 0; i < kRuns; ++i) {
    prepare();
    double start = CpuMs();
    run();
    ms.push_back(CpuMs() - start);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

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
  add(PlayerHeaderRecord());
  for (int i = 1; i <= count; ++i) add(Player(i));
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
  // Monthly maintenance of the last file: every record's month cleared.
  double monthly = MedianCpuMs([] { WritePlayers(100000); },
                               [&] {
                                 PlayerFile players(*s.host, s.config, s.context);
                                 players.OpenPlayerFile();
                                 HighScores scores(players, s.config, s.context, "Bench Caller");
                                 scores.Record().MaintenanceDate = "11/01/26";
                                 MonthlyMaintenance(*s.host, players, scores, s.config,
                                                    s.context);
                                 players.ClosePlayerFile();
                               });
  std::printf("monthly records=100000 cpu_ms=%.2f\n", monthly);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(pattern);
  return 0;
}
