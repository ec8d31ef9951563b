// The daily jobs in the utility's frame, headless, on a BBS tree in a fresh
// directory with hand-built HISCORE.DAT and OIL-<n>.DAT files and the clock
// set to the day under test.
#include "voibbs/jobs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "league/league_files.h"
#include "platform/files/file_sharing.h"
#include "platform/process/program_end.h"
#include "text/format.h"
#include "transport/netmail_message.h"
#include "transport/programs.h"
#include "ui/draw.h"
#include "voibbs/league_compile.h"
#include "voibbs/utility_frame.h"
#include "voibbs_fixture.h"

namespace vek {
namespace {

namespace fs = std::filesystem;

// The date, days and games match those Entry gives, so a slot that travels through NodeDaily can
// be compared with a literal entry. For instance, Slot("ANN", 900) on BBS 1 must come out as {1,
// "ANN", "07/01/96", 1, 2, 900}.
HighScoreEntry Slot(std::string name, int32_t money) {
  HighScoreEntry slot;
  slot.Name = std::move(name);
  slot.LastPlayDate = "07/01/96";
  slot.DaysPlayed = 1;
  slot.GamesPlayed = 2;
  slot.TotalMoney = money;
  return slot;
}

LeagueEntry Entry(int16_t number, std::string name, int32_t score) {
  return LeagueEntry{number, std::move(name), "07/01/96", 1, 2, score};
}

// Each test writes the files it needs into the fresh directory, calls Run with an address and a
// day, and then reads back the files, the log and the captured screen. The clock, screen, utility
// and directory come from the base fixture, so its SetUp has to run before anything here.
class JobsTest : public test::UtilityTest {
 protected:
  void SetUp() override {
    UtilityTest::SetUp();
    for (const char* d : {"INFILES", "OUTFILES", "OUTZIP", "INZIP", "netmail", "inbound"}) {
      fs::create_directories(dir_ / d);
    }
    // The place in this vector fixes the BBS number, so 1:100/1 is VEK CENTRAL as number 1 and
    // 1:100/2 is OIL PATCH as number 2.
    WriteBbsList({"VEK CENTRAL", "OIL PATCH", "DERRICK DEN"});
    Write("ROUTE.CFG", "; no downlinks yet\r\n");
    utility.SetProgramDir(dir_.string() + "/");
    // The list file must exist before it is opened. The list then stays open in the utility for
    // the jobs that Run calls directly, and tests that go through RunLeagueUtility close it first.
    ASSERT_EQ(OpenBbsList(utility.BbsList(), Path(kBbsListFileName)), 0);
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  template <typename Bytes>
  void WriteBytes(const std::string& name, const Bytes& bytes) {
    Write(name, std::string(bytes.begin(), bytes.end()));
  }
  // A file that can't be opened gives nullopt and an empty one gives an empty string, so a test
  // can tell a missing file from one of zero bytes.
  std::optional<std::string> Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return fs::exists(Path(name)); }

  void WriteBbsList(const std::vector<std::string>& names) {
    std::string bytes;
    std::vector<BbsListEntry> list = {BbsListHeader()};
    for (const std::string& name : names) {
      // The header already holds index 0, so the size before the push is the next BBS number: 1
      // for the first name, 2 for the second.
      list.push_back({static_cast<int16_t>(list.size()), name, "Sysop", "City", "555"});
    }
    for (const BbsListEntry& bbs : list) {
      const std::vector<uint8_t> record = Encode(bbs);
      bytes.append(record.begin(), record.end());
    }
    Write(kBbsListFileName, bytes);
  }
  void WriteHighScores(const HighScoreRecord& record) {
    WriteBytes(kHighScoreFileName, EncodeHighScoreRecord(record));
  }
  void WriteDaily(int number, const DailyScoreFile& daily) {
    WriteBytes("INFILES/" + DailyScoreFileName(number), Encode(daily));
  }
  LeagueScoreFile League() const {
    std::optional<std::string> bytes = Read(kLeagueScoreFileName);
    EXPECT_TRUE(bytes);
    std::optional<LeagueScoreFile> league =
        DecodeLeagueScoreFile(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
    // The ASSERT macros return void and can't be used in a function with a result. A file that
    // doesn't decode is recorded as a failure and the caller goes on with a blank record.
    EXPECT_TRUE(league);
    return league.value_or(LeagueScoreFile{});
  }
  bool Logged(std::string_view line) {
    // The text must reach the end of a log line but may start anywhere in it. "OIL-2.DAT is
    // damaged and was left out!" therefore matches with a path in front, while a line that goes on
    // after the text does not match.
    return Log().find(std::string(line) + "\r\n") != std::string::npos;
  }

  // Runs one job as BBS `own` (the host is 1:100/1) on the given day; the
  // exit code of a fatal end, or -1.
  template <typename Job>
  int Run(Job job, const std::string& own, DateTime today) {
    // The jobs take the day and time from this clock, so it is set before the job starts.
    clock.Set(today);
    LeagueConfig config;
    config.OwnAddress = own;
    config.HubAddress = "1:100/1";
    config.DoorName = "Vek Oil";
    config.NetmailDir = Path("netmail") + "/";
    config.InboundDir = Path("inbound") + "/";
    config.InfilesDir = infiles_;
    config.OutfilesDir = "OUTFILES/";
    config.OutzipDir = "OUTZIP/";
    config.InzipDir = "INZIP/";
    // The case differs from the list's "VEK CENTRAL" and "OIL PATCH" on purpose: the lookup by
    // name has to ignore it. Any other address, such as 1:100/3, gets a name the list doesn't
    // hold.
    config.BbsName = own == "1:100/1" ? "Vek Central" : own == "1:100/2" ? "oil patch" : "Nowhere";
    config.CrashFlag = "C";
    utility.SetConfig(config);
    try {
      job(utility);
    } catch (const ProgramEnd& end) {
      // A fatal end arrives as an exception. One that stands for a runtime error fails the test,
      // while an ordinary one hands its exit code to the caller for comparison.
      EXPECT_FALSE(end.IsRuntimeError()) << end.what();
      return end.Code();
    }
    // The screen is captured on a normal return alone. After a fatal end screen_text_ still holds
    // what an earlier Run left there.
    screen_text_ = ui::ScreenText(screen);
    return -1;
  }

  std::string screen_text_;
  // A test may point this elsewhere before Run, which copies it into the configuration; "./" makes
  // it the program directory itself.
  std::string infiles_ = "INFILES/";
};

const std::string kHost = "1:100/1";
// Day 2 lies within days 1 to 5, when high scorers travel with the daily files. Day 12 lies
// outside, so tests on that day see the players' entries without them.
const DateTime kJuly2{1996, 7, 2, 1, 30, 0};
const DateTime kJuly12{1996, 7, 12, 1, 30, 0};

// The third argument keeps its default here; the test of a BBS outside the list passes it
// explicitly.
auto NodeDailyShown = [](LeagueUtility& u) { NodeDaily(u, true); };

TEST_F(JobsTest, HostDailyWritesIntoInfilesAndSendsNothing) {
  HighScoreRecord scores;
  // The door's record is already in July, the month of the run, so its table holds current players
  // and no month needs closing.
  scores.MaintenanceDate = "07/01/96";
  scores.Table[0] = Slot("ANN", 900);
  WriteHighScores(scores);
  ASSERT_EQ(Run(NodeDailyShown, kHost, kJuly12), -1);

  DailyScoreFile daily;
  ASSERT_EQ(ReadDailyScoreFile(Path("INFILES/OIL-1.DAT"), daily), 0);
  EXPECT_EQ(daily.Entries[0], (LeagueEntry{1, "ANN", "07/01/96", 1, 2, 900}));
  EXPECT_EQ(daily.Date, "07/12/96");
  // The host is its own hub. Its daily file goes straight to INFILES, where the host's compilation
  // looks for it, and no archive or message may appear.
  EXPECT_TRUE(fs::is_empty(Path("OUTFILES")));
  EXPECT_TRUE(fs::is_empty(Path("OUTZIP")));
  EXPECT_TRUE(fs::is_empty(Path("netmail")));
  EXPECT_FALSE(Logged("Sending Netmail message to hub"));
  EXPECT_FALSE(Logged("Performing NODE monthly maintenance"));
  EXPECT_TRUE(Logged("Daily score file " + Path("INFILES/OIL-1.DAT") +
                     " written with 1 player (the host's own: nothing to send)"));
  EXPECT_NE(screen_text_.find("All done with daily node maintenance!"), std::string::npos);
}

TEST_F(JobsTest, NodeDailyWithoutAUsableHighScoreFileWritesNothing) {
  struct Case {
    const char* label;
    std::optional<std::string> hiscore;  // nothing: no file at all
    const char* line;
  } cases[] = {
      {"missing", std::nullopt, "High Score File HISCORE.DAT not found!"},
      {"shorter than a record", std::string(548, '\0'), "High Score File HISCORE.DAT is damaged!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The log of the previous case would satisfy the checks below, so each case starts without
    // one. Removing a file that isn't there is no error.
    fs::remove(Path(kLeagueLogName));
    fs::remove(Path(kHighScoreFileName));
    if (c.hiscore) Write(kHighScoreFileName, *c.hiscore);
    // BBS 2 is in the list, so the fatal end can come from the high score file alone.
    EXPECT_EQ(Run(NodeDailyShown, "1:100/2", kJuly12), 2);
    EXPECT_TRUE(Logged(c.line));
    EXPECT_TRUE(Logged("Aborting Program....."));
    EXPECT_TRUE(fs::is_empty(Path("OUTFILES")));
    EXPECT_TRUE(fs::is_empty(Path("netmail")));
  }
}

// From the menu the sysop has seen the box; DAILY of the command line sent
// nothing, which a scheduler must see as a failure (exit code 2).
TEST_F(JobsTest, NodeDailyOfABbsNotInTheListEndsWithoutAFile) {
  // A record of full size keeps the high score file from being the reason for the refusal; what
  // remains is the missing list entry.
  WriteHighScores(HighScoreRecord{});
  struct Case {
    const char* label;
    bool command_line;
    int end;
  } cases[] = {{"menu", false, -1}, {"command line", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(Path(kLeagueLogName));
    EXPECT_EQ(Run([&](LeagueUtility& u) { NodeDaily(u, true, c.command_line); }, "1:100/3",
                  kJuly12),
              c.end);
    EXPECT_TRUE(Logged("BBS not found in InterBBS List!!!"));
    // Both cases log the missing BBS, but only the command line goes on to abort. The menu case
    // returns normally, which Run reports as -1.
    EXPECT_EQ(Logged("Aborting Program....."), c.command_line);
    EXPECT_TRUE(fs::is_empty(Path("OUTFILES")));
    EXPECT_TRUE(fs::is_empty(Path("netmail")));
  }
}

TEST_F(JobsTest, HostRanksTheFilesThereAreAndStartsALeagueWhenNoneExists) {
  // Three BBSs, files for 1 and 3 only, on the 3rd: BBS 3 carries last
  // month's winner, which beats the new league's "NO ONE" with 0.
  DailyScoreFile first;
  // Scores of 500 and 700 from BBS 1 and 600 from BBS 3 must interleave as 700, 600, 500, which
  // shows that the ranking crosses file borders.
  first.Entries[0] = Entry(1, "ANN", 500);
  first.Entries[1] = Entry(1, "BOB", 700);
  DailyScoreFile third;
  third.Entries[0] = Entry(3, "CY", 600);
  third.LastMonth = {"JUNE STAR", 800};
  WriteDaily(1, first);
  WriteDaily(3, third);
  // No HISCORE.DAT exists in this test, so a run that closes no month has to complete without one.
  ASSERT_EQ(Run([](LeagueUtility& u) { HostDaily(u); }, kHost, DateTime{1996, 7, 3, 2, 5, 0}), -1);

  const LeagueScoreFile league = League();
  EXPECT_EQ(league.Date, "07/03/96");
  EXPECT_EQ(league.Time, "02:05");
  EXPECT_EQ(league.Entries[0], Entry(1, "BOB", 700));
  EXPECT_EQ(league.Entries[1], Entry(3, "CY", 600));
  EXPECT_EQ(league.Entries[2], Entry(1, "ANN", 500));
  for (int j = 3; j < kLeagueEntries; ++j) ASSERT_EQ(league.Entries[j], LeagueEntry{}) << j;
  // Neither file names an all-time best, so the starting value stays, although day 3 lets high
  // scorers through.
  EXPECT_EQ(league.AllTime, (HighScorer{"NO ONE", 0}));
  EXPECT_EQ(league.LastMonth, (HighScorer{"JUNE STAR", 800}));
  EXPECT_TRUE(IntegrityOk(league));
  // The new league is dated today, so there is no older month to close.
  EXPECT_FALSE(Logged("Performing HOST monthly maintenance"));
  EXPECT_TRUE(Logged("Compiling node scores"));
  EXPECT_TRUE(Logged("Host daily: VOIBBS.DAT written with 3 players from 2 daily score files; "
                     "no league mail taken; sent to 0 downlinks"));
  // The missing BBS 2 is passed over without a word.
  EXPECT_EQ(Log().find("OIL-2"), std::string::npos);
}

TEST_F(JobsTest, FirstHostRunOfAMonthClosesItOnce) {
  // June's league: entry 1 is the empty marker, so last month's winner stays.
  LeagueScoreFile june = NewLeagueScoreFile("06/30/96", "23:00");
  june.AllTime = {"CHAMP", 500};
  june.LastMonth = {"MAY", 200};
  june.Entries[0] = Entry(2, "ZZZ", 0);
  // A named player in second place must not become last month's winner: the month end looks at
  // entry 1 alone.
  june.Entries[1] = Entry(2, "OLD", 100);
  // The sum is taken over the entries and has to follow the last change to them, or the written
  // file would fail its own check.
  june.IntegritySum = LeagueIntegritySum(june.Entries);
  ASSERT_EQ(WriteLeagueScoreFile(Path(kLeagueScoreFileName), june), 0);
  DailyScoreFile stale;
  // With 999 this June score would lead the July table if the daily files outlived the month end.
  stale.Entries[0] = Entry(2, "STALE", 999);
  WriteDaily(2, stale);
  // A file inside a subdirectory shows that INFILES is emptied all the way down, not just at its
  // top level.
  fs::create_directories(Path("INFILES/OLD"));
  Write("INFILES/OLD/LEFTOVER.DAT", "x");
  // The host's door already began July.
  HighScoreRecord scores;
  scores.MaintenanceDate = "07/01/96";
  scores.AllTimeName = "H BEST";
  // Day 2 lets the host's high scorers travel, but 300 is below CHAMP's 500 and 100 below MAY's
  // 200, so both league values must survive.
  scores.AllTimeScore = 300;
  scores.LastMonthName = "H JUNE";
  scores.LastMonthScore = 100;
  scores.Table[0] = Slot("HOSTY", 50);
  WriteHighScores(scores);

  ASSERT_EQ(Run([](LeagueUtility& u) { HostDaily(u); }, kHost, kJuly2), -1);
  const LeagueScoreFile july = League();
  EXPECT_TRUE(Logged("Performing HOST monthly maintenance"));
  EXPECT_EQ(july.Date, "07/02/96");
  EXPECT_EQ(july.LastMonth, (HighScorer{"MAY", 200}));
  EXPECT_EQ(july.AllTime, (HighScorer{"CHAMP", 500}));
  EXPECT_EQ(july.Entries[0], (LeagueEntry{1, "HOSTY", "07/01/96", 1, 2, 50}));
  // OLD and STALE are both gone: the table was cleared and the June daily file was deleted before
  // the compilation.
  EXPECT_EQ(july.Entries[1], LeagueEntry{});
  EXPECT_FALSE(Exists("INFILES/OIL-2.DAT"));
  EXPECT_FALSE(Exists("INFILES/OLD/LEFTOVER.DAT"));
  // The host's own file is written after the emptying. In the other order it would be deleted and
  // HOSTY would be missing from the new table.
  EXPECT_TRUE(Exists("INFILES/OIL-1.DAT"));

  // The month is closed once: a second run that day keeps the standings.
  fs::remove(Path(kLeagueLogName));
  // The first run dated the league 07/02/96, so its month now equals today's and nothing is
  // cleared.
  ASSERT_EQ(Run([](LeagueUtility& u) { HostDaily(u); }, kHost, kJuly2), -1);
  EXPECT_FALSE(Logged("Performing HOST monthly maintenance"));
  EXPECT_EQ(League().Entries, july.Entries);
}

TEST_F(JobsTest, MonthlyMaintenanceNeverEmptiesTheProgramDirectory) {
  ASSERT_EQ(WriteLeagueScoreFile(Path(kLeagueScoreFileName), NewLeagueScoreFile("06/30/96", "23:00")),
            0);
  WriteHighScores(HighScoreRecord{});
  // This relative path resolves to the program directory, which holds the scores, the BBS list and
  // the routes. Emptying it would destroy the installation.
  infiles_ = "./";
  EXPECT_EQ(Run([](LeagueUtility& u) { HostDaily(u); }, kHost, kJuly2), 2);
  EXPECT_TRUE(Logged(dir_.string() + "/./ holds the program directory: nothing deleted!!!"));
  EXPECT_TRUE(Exists(kHighScoreFileName));
  EXPECT_TRUE(Exists(kBbsListFileName));
  EXPECT_TRUE(Exists("ROUTE.CFG"));
  // The refusal comes before the league file is rewritten. Its June date makes the next run see
  // the month as still to be closed.
  EXPECT_EQ(League().Date, "06/30/96") << "the month is left open";
}

TEST_F(JobsTest, AnEmptyWorkingDirectoryLineStopsTheRunFirst) {
  // An empty line 7 would make OUTFILES "/", which DAILY empties after
  // packing. The run stops at start-up, before any command (RESET here, so
  // that this test could never reach a job that deletes).
  Write(kLeagueConfigName, "1:100/2\r\n1:100/1\r\nVek Oil\r\n" + Path("netmail") + "\r\n" +
                               Path("inbound") + "\r\nINFILES\r\n\r\nOUTZIP\r\nINZIP\r\n" +
                               "OIL PATCH\r\nC\r\n");
  // RunLeagueUtility does its own start-up from the configuration file, so the list opened by
  // SetUp is closed first.
  utility.BbsList().Close();
  utility.SetProgramDir(dir_.string());
  EXPECT_EQ(RunLeagueUtility(utility, {"RESET"}).code, 2);
  EXPECT_TRUE(Logged(dir_.string() + "/ Directory does not exist!!!"));
  // RESET creates this file when it runs, as the next test shows, so its absence proves that the
  // command was not reached.
  EXPECT_FALSE(Exists(kLeagueScoreFileName));
}

TEST_F(JobsTest, ASecondJobInTheSameDirectoryIsRefusedWhileTheFirstRuns) {
  // The lines come in a fixed order: own address, hub address, door name, netmail, inbound,
  // INFILES, OUTFILES, OUTZIP and INZIP directories, BBS name, crash flag.
  Write(kLeagueConfigName, "1:100/2\r\n1:100/1\r\nVek Oil\r\n" + Path("netmail") + "\r\n" +
                               Path("inbound") + "\r\nINFILES\r\nOUTFILES\r\nOUTZIP\r\nINZIP\r\n" +
                               "OIL PATCH\r\nC\r\n");
  utility.BbsList().Close();
  utility.SetProgramDir(dir_.string());
  {
    // The configuration file doubles as the lock, so it has to exist before this line. The inner
    // block ends the hold before the second attempt.
    FileLock first(Path(kLeagueConfigName));  // the running job's hold
    ASSERT_TRUE(first.Held());
    EXPECT_EQ(RunLeagueUtility(utility, {"reset"}).code, 2);
    EXPECT_TRUE(Logged("Another VOIBBS job is running in this directory: try again when it ends!!!"));
    EXPECT_FALSE(Exists(kLeagueScoreFileName));
  }
  utility.BbsList().Close();
  // The same command succeeds once the lock is gone, so the refusal above was due to the lock and
  // not to the configuration.
  EXPECT_EQ(RunLeagueUtility(utility, {"reset"}).code, 0);
  EXPECT_TRUE(Exists(kLeagueScoreFileName));
}

TEST_F(JobsTest, HostSkipsADamagedDailyFile) {
  DailyScoreFile first;
  first.Entries[0] = Entry(1, "ANN", 500);
  WriteDaily(1, first);
  // These 100 bytes are not a whole daily file. The host leaves the file out with a log line and
  // still ranks the others, whereas a missing file passes without a word.
  Write("INFILES/OIL-2.DAT", std::string(100, 'x'));
  ASSERT_EQ(Run([](LeagueUtility& u) { HostDaily(u); }, kHost, kJuly12), -1);
  EXPECT_TRUE(Logged("OIL-2.DAT is damaged and was left out!"));
  EXPECT_EQ(League().Entries[0], Entry(1, "ANN", 500));
}

TEST_F(JobsTest, IncomingWithoutLeagueMailLeavesTheScoresAlone) {
  Write(kLeagueScoreFileName, "old scores");
  ASSERT_EQ(Run([](LeagueUtility& u) { Incoming(u); }, "1:100/2", kJuly12), -1);
  // The text isn't a valid league file, and it has to survive byte for byte: without mail the job
  // has no reason to replace it.
  EXPECT_EQ(Read(kLeagueScoreFileName), "old scores");
  EXPECT_TRUE(Logged("Getting Incoming Files...."));
  EXPECT_EQ(screen_text_.find("Press any key"), std::string::npos);
}

TEST_F(JobsTest, IncomingMovesTheScoresAKilledRunUnpacked) {
  Write(kLeagueScoreFileName, "old scores");
  const std::vector<uint8_t> hub = Encode(NewLeagueScoreFile("07/12/96", "01:30"));
  // Netmail and inbound are both empty, so the one source of the new scores is the file already
  // unpacked into INFILES. It must be moved, not copied, or each later run would take it again.
  WriteBytes("INFILES/VOIBBS.DAT", hub);
  ASSERT_EQ(Run([](LeagueUtility& u) { Incoming(u); }, "1:100/2", kJuly12), -1);
  EXPECT_EQ(Read(kLeagueScoreFileName), std::string(hub.begin(), hub.end()));
  EXPECT_FALSE(Exists("INFILES/VOIBBS.DAT"));
}

// A league message from the hub with the archive of `files` attached, as
// the mailer leaves them: the message in the netmail directory, the archive
// in the inbound one.
class IncomingTest : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    const char* path = std::getenv("PATH");
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    saved_path_ = path ? path : "";
    // The build directory goes in front, so that the programs found there win over others of the
    // same name. The change holds for the whole process, hence the restore in TearDown.
    setenv("PATH", (std::string(VEK_BUILD_DIR) + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    JobsTest::TearDown();
  }

  void HubSends(const std::vector<std::pair<std::string, std::string>>& files) {
    fs::create_directories(Path("hub"));
    // The archive's path is the first parameter, and the files to pack follow it.
    std::vector<std::string> params = {Path("inbound/NODE2.VO")};
    for (const auto& [name, bytes] : files) {
      Write("hub/" + name, bytes);
      params.push_back(Path("hub/" + name));
    }
    // A failed ASSERT leaves this helper but not the test that called it; the failure is still
    // recorded.
    ASSERT_EQ(RunProgram("PKZIP", params, nullptr), 0);
    MailContext hub;
    hub.own_address = hub.hub_address = "1:100/1";
    // The door name and netmail directory equal those Run configures, so that the receiving side
    // can recognise the message as its own league's.
    hub.door_name = "Vek Oil";
    hub.netmail_dir = Path("netmail") + "/";
    hub.clock = &clock;
    WriteLeagueMessage(hub, Path("inbound/NODE2.VO"), "1:100/2", true);
  }

 private:
  std::string saved_path_;
};

// The hub's scores replace the door's, or the old ones stay. (A short test name:
// the message subject holds the archive's whole path.)
TEST_F(IncomingTest, HubScores) {
  const std::vector<uint8_t> whole = Encode(NewLeagueScoreFile("07/12/96", "01:30"));
  LeagueScoreFile wrong = NewLeagueScoreFile("07/12/96", "01:30");
  // The new league has no entries and a sum of 0, so 1 can't match. The size stays right, which
  // singles out the integrity check.
  wrong.IntegritySum = 1;
  const std::vector<uint8_t> wrong_sum = Encode(wrong);
  struct Case {
    const char* label;
    const char* file;
    std::string bytes;
    std::string scores;  // VOIBBS.DAT afterwards
    std::string logged;
  } cases[] = {
      {"a whole league score file", "VOIBBS.DAT", std::string(whole.begin(), whole.end()),
       std::string(whole.begin(), whole.end()), ""},
      {"archive without it", "OTHER.DAT", "x", "yesterday's",
       "You will need to move the file manually in order for it to be used..."},
      {"100 bytes", "VOIBBS.DAT", std::string(100, 'x'), "yesterday's",
       " is 100 bytes, not a whole league score file of 4989: kept as "},
      {"empty", "VOIBBS.DAT", "", "yesterday's",
       " is 0 bytes, not a whole league score file of 4989: kept as "},
      {"wrong integrity sum", "VOIBBS.DAT", std::string(wrong_sum.begin(), wrong_sum.end()),
       "yesterday's", " fails its integrity sum: kept as "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Write(kLeagueScoreFileName, "yesterday's");
    fs::remove(Path(kLeagueLogName));
    // A refused file kept by the case before would otherwise be taken for this one's.
    fs::remove(Path("INFILES/VOIBBS.BAD"));
    HubSends({{c.file, c.bytes}});
    ASSERT_EQ(Run([](LeagueUtility& u) { Incoming(u); }, "1:100/2", kJuly12), -1);
    EXPECT_EQ(Read(kLeagueScoreFileName), c.scores);
    // A file left here would be moved over the door's scores by the next run, refused or not.
    EXPECT_FALSE(Exists("INFILES/VOIBBS.DAT"));
    EXPECT_TRUE(fs::is_empty(Path("inbound")));
    EXPECT_NE(screen_text_.find("[ Press any key to return... ]"), std::string::npos);
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    const bool moved = c.scores != "yesterday's";
    // Only a VOIBBS.DAT that arrived and was turned down is kept as VOIBBS.BAD. An archive with
    // just OTHER.DAT leaves no such file.
    const bool refused = !moved && std::string(c.file) == "VOIBBS.DAT";
    EXPECT_EQ(Read("INFILES/VOIBBS.BAD"),
              refused ? std::optional<std::string>(c.bytes) : std::nullopt);
    // The archive counts as taken even when its scores are refused, so the same mail isn't
    // processed again.
    EXPECT_TRUE(Logged(std::string("Incoming: 1 league archive taken (NODE2.VO); VOIBBS.DAT ") +
                       (moved ? "replaced" : "kept")));
  }
}

}  // namespace
}  // namespace vek
