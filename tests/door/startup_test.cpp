/*
 * Runs DoorStartup on real files in a scratch directory and checks the session it fills, the
 * console lines it writes and how it ends. A test writes the drop file and the configuration
 * first, then passes the configuration's path as the first parameter. Good runs are judged by the
 * session fields. Failing runs go through FailureLine, which catches the ProgramEnd and hands back
 * the last line written, so each expected text must be the final output before the end.
 */
#include "door/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/startup_fixture.h"
#include "support/fakes.h"

namespace vek::test {
namespace {

// The tests rely on three of these lines: "COM2:" gives port 2, the second line gives the baud
// rate 14400 (not the 19200 further down), and the tenth gives the caller's name, whose first word
// becomes FirstName.
std::string GoodDoorSys() {
  return CrLf({"COM2:", "14400", "8", "4", "19200", "Y", "Y", "Y", "Y", "Mary Jane Caller", "Here",
               "1", "2", "PW", "50", "1", "01/01/96", "600", "44", "GR"});
}

// A scratch directory holding DOOR.SYS and a configuration file.
struct StartupRun {
  DropDir dir;
  // The console's callbacks hold this recorder's address, so it must stay where it was built.
  // DropDir cannot be copied, which keeps the whole struct from being copied away from under them.
  RecordingConsole rec;
  DoorSession session;
  FakeClock clock{DateTime{1996, 7, 4, 14, 5, 9, 0}};

  // The directory is written exactly as given, with or without its closing "/", so a test can
  // check how start-up completes it. The fifth line carries the locked baud rate, and "0" means
  // none.
  std::string Config(const std::string& type, const std::string& drop_dir,
                     const std::string& locked = "0") {
    return dir.Write("VEKOIL.CFG",
                     CrLf({type, drop_dir, "The Oil Patch", "Sysop Sam", locked, "rest"}));
  }
  StartupResult Run(const std::vector<std::string>& params) {
    return DoorStartup(params, session, rec.console, clock);
  }
};

TEST(DoorStartup, ReadsTheDropFileTheTypeNames) {
  StartupRun run;
  run.dir.Write("DOOR.SYS", GoodDoorSys());
  // The type is compared in upper case; the directory gets its separator.
  std::string drop_dir = run.dir.Path().substr(0, run.dir.Path().size() - 1);
  std::string cfg = run.Config("gap", drop_dir);
  StartupResult result = run.Run({cfg});
  EXPECT_FALSE(result.local_logon);
  EXPECT_TRUE(run.rec.lines.empty());
  EXPECT_EQ(run.session.DropFilePath, run.dir.Path());
  EXPECT_EQ(run.session.BbsName, "The Oil Patch");
  EXPECT_EQ(run.session.UserName, "Mary Jane Caller");
  EXPECT_EQ(run.session.FirstName, "Mary");
  EXPECT_EQ(run.session.BaudRate, 14400);
  EXPECT_EQ(run.session.ComPort, 2);
  EXPECT_EQ(run.session.LockedBaud, 0);
  EXPECT_EQ(run.session.IrqOverride, 0);
  EXPECT_EQ(run.session.Multitasker, 0);
  EXPECT_EQ(run.session.SessionStart.hour, 14);
  EXPECT_EQ(run.session.SessionStart.minute, 5);
  EXPECT_EQ(run.session.SessionStart.second, 9);
}

TEST(DoorStartup, LockedBaudAndIrq) {
  StartupRun run;
  run.dir.Write("DOOR.SYS", GoodDoorSys());
  // Only the leading number of the line counts: "19200 baud locked" gives 19200, while a line with
  // no number in front is an error, as the "none" case in FailureLines shows.
  std::string cfg = run.Config("GAP", run.dir.Path(), "19200 baud locked");
  run.Run({cfg, "5"});
  EXPECT_EQ(run.session.LockedBaud, 19200);
  EXPECT_EQ(run.session.IrqOverride, 5);
  // Exactly one line: the lock is announced, but an accepted IRQ is stored without a word.
  ASSERT_EQ(run.rec.lines.size(), 1u);
  EXPECT_EQ(run.rec.lines[0], "\xFE Serial port locked at: 19200");
}

TEST(DoorStartup, LocalLogonAsksUntilANameIsGiven) {
  StartupRun run;
  std::string cfg = run.Config("NOSUCH", "");  // neither is looked at
  // The empty answer is refused and the prompt written again, so two prompts follow a single
  // "Local Logon" line.
  run.rec.typed = {"", "Sysop Sam"};
  StartupResult result = run.Run({cfg, "/l"});
  EXPECT_TRUE(result.local_logon);
  const std::vector<std::string> expected = {"\xFE Local Logon", "\xFE Please enter your name: ",
                                             "\xFE Please enter your name: "};
  EXPECT_EQ(run.rec.lines, expected);
  EXPECT_EQ(run.session.UserName, "Sysop Sam");
  EXPECT_EQ(run.session.FirstName, "Sysop");
  EXPECT_EQ(run.session.BaudRate, 0);
  EXPECT_EQ(run.session.ComPort, 0);
  EXPECT_EQ(run.session.MinutesAllowed, kLocalLogonMinutes);
  EXPECT_EQ(run.session.DropFilePath, "");
}

TEST(DoorStartup, LocalLogonWithoutKeyboardEnds) {
  StartupRun run;
  // No answers are queued, so read_line returns nullopt. Unlike an empty answer, that must not
  // lead to another prompt, or the loop would run forever.
  std::string cfg = run.Config("GAP", "");
  try {
    run.Run({cfg, "/L"});
    FAIL() << "did not end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Code(), 0);
  }
}

TEST(DoorStartup, EmptyDropDirectoryIsTheRoot) {
  StartupRun run;
  // Adding the separator to an empty directory gives "/". The lookup then goes to the machine's
  // real root, so the test holds only where no DOOR.SYS lies there.
  std::string cfg = run.Config("GAP", "");
  std::string line = FailureLine(run.rec, [&] { run.Run({cfg}); });
  EXPECT_EQ(run.session.DropFilePath, "/");
  EXPECT_EQ(line, Failure(" ERROR: /DOOR.SYS not found!"));
}

TEST(DoorStartup, FailureLines) {
  struct Case {
    const char* label;
    std::vector<std::string> config;  // empty: no file
    std::string second;               // second parameter, empty for none
    std::string expected;             // with NAME for the configuration path
  };
  const Case cases[] = {
      {"no such file", {}, "", " ERROR: Unable to open file 'NAME'!"},
      {"line 5 not a number", {"GAP", "DIR", "BBS", "SYSOP", "none"}, "",
       " Error in configuration file 'NAME'!"},
      {"type with a space", {" GAP", "DIR", "BBS", "SYSOP", "0"}, "",
       " Error in configuration--invalid BBS type ' GAP'!"},
      {"unknown type upper-cased", {"maximus", "DIR", "BBS", "SYSOP", "0"}, "",
       " Error in configuration--invalid BBS type 'MAXIMUS'!"},
      // The drop file is read first, then the IRQ is checked.
      {"IRQ 16", {"GAP", "DIR", "BBS", "SYSOP", "0"}, "16", " ERROR: Invalid Nonstandard IRQ!"},
      {"IRQ -1", {"GAP", "DIR", "BBS", "SYSOP", "0"}, "-1", " ERROR: Invalid Nonstandard IRQ!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    StartupRun run;
    run.dir.Write("DOOR.SYS", GoodDoorSys());
    // The path is built even when no file is written, because the first case needs the name of a
    // configuration that does not exist.
    std::string name = run.dir.Path() + "VEKOIL.CFG";
    if (!c.config.empty()) {
      std::vector<std::string> lines = c.config;
      // The scratch directory is known only at run time, so the table holds the placeholder DIR
      // here and NAME in the expected text; both are filled in for each case.
      if (lines[1] == "DIR") lines[1] = run.dir.Path();
      run.dir.Write("VEKOIL.CFG", CrLf(lines));
    }
    std::vector<std::string> params = {name};
    if (!c.second.empty()) params.push_back(c.second);
    std::string expected = c.expected;
    if (size_t at = expected.find("NAME"); at != std::string::npos) expected.replace(at, 4, name);
    EXPECT_EQ(FailureLine(run.rec, [&] { run.Run(params); }), Failure(expected));
    if (c.second == "16") {
      // The name is already in the session although the run failed, which proves that the drop
      // file was read before the IRQ was refused.
      EXPECT_EQ(run.session.UserName, "Mary Jane Caller");
    }
  }
}

// A drop file that names no caller (empty, garbage, or a blank name line)
// is a start-up failure: there is nobody to play for.
TEST(DoorStartup, DropFileWithoutACallerNameFails) {
  struct Case {
    const char* label;
    const char* type;
    // The garbage case stores its file as "door.sys" and still gets the no-caller message rather
    // than "not found", so the lookup must accept a lower-case name on a case-sensitive file
    // system.
    const char* file;
    std::string bytes;
    const char* tail;
  };
  const Case cases[] = {
      {"empty DOOR.SYS", "GAP", "DOOR.SYS", "", "DOOR.SYS has no caller name!"},
      {"garbage DOOR.SYS", "GAP", "door.sys", "\x01\x02\xff\r\n", "DOOR.SYS has no caller name!"},
      {"blank name line", "GAP", "DOOR.SYS",
       CrLf({"COM0:", "0", "8", "1", "0", "Y", "Y", "Y", "Y", "   ", "Here", "1", "2", "PW", "50",
             "1", "01/01/96", "600", "44", "GR"}),
       "DOOR.SYS has no caller name!"},
      {"empty DORINFO1.DEF", "RBBS", "DORINFO1.DEF", "", "DORINFO1.DEF has no caller name!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    StartupRun run;
    run.dir.Write(c.file, c.bytes);
    std::string cfg = run.Config(c.type, run.dir.Path());
    // The message shows the whole path in upper case, directory included, so the scratch path has
    // to be converted before comparing.
    EXPECT_EQ(FailureLine(run.rec, [&] { run.Run({cfg}); }),
              Failure(" ERROR: " + UpperCase(run.dir.Path()) + c.tail));
  }
}

TEST(DoorStartup, NoParameters) {
  StartupRun run;
  EXPECT_EQ(FailureLine(run.rec, [&] { run.Run({}); }),
            Failure(" ERROR: Config file name not specified on command line!"));
}

TEST(DoorStartup, TypeTableNamesEveryReader) {
  for (const char* type : {"GAP", "PCB", "SF", "RBBS", "WC", "TRIBBS", "WWIV", "D32"}) {
    EXPECT_NE(DropFileReaderFor(type), nullptr) << type;
  }
  // The lookup is exact. "gap" works in a configuration only because DoorStartup converts the type
  // to upper case before asking.
  EXPECT_EQ(DropFileReaderFor("gap"), nullptr);
  EXPECT_EQ(DropFileReaderFor("GAP "), nullptr);
}

}  // namespace
}  // namespace vek::test
