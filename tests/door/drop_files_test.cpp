#include "door/drop_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "door/startup_fixture.h"

namespace vek::test {
namespace {

// ---- Fixtures in each package's published layout ----------------------

std::string DoorSys(const std::string& port, const std::string& baud, const std::string& graphics,
                    const std::string& node = "3") {
  return CrLf({port, baud, "8", node, "19200", "Y", "Y", "Y", "Y", "Rick Greer", "Lewisville, Tx.",
               "214 221-7814", "214 221-7814", "PASSWORD", "110", "1456", "03/14/88", "7560",
               "126", graphics, "23", "Y", "1,2,3,4,5,6,7", "7", "12/31/99", "14", "Y", "0", "0",
               "0", "999"});
}

std::string Dorinfo(const std::string& port, const std::string& speed, const std::string& last,
                    const std::string& graphics) {
  return CrLf({"THE VEK BOARD", "JOHN", "SYSOP", port, speed, "0", "JANE", last, "DALLAS, TX",
               graphics, "50", "45", "-1"});
}

std::string Callinfo(const std::string& code) {
  std::vector<std::string> lines = {"JOE CALLER", code, "AUSTIN, TX", "30", "40", "COLOR"};
  for (int n = 7; n <= 28; ++n) lines.push_back("x" + std::to_string(n));
  lines.push_back("COM2");
  for (int n = 30; n <= 34; ++n) lines.push_back("y" + std::to_string(n));
  lines.push_back("4");
  lines.push_back("extra");
  return CrLf(lines);
}

std::string Sfdoors() {
  std::vector<std::string> lines = {"17",   "SAM SPADE", "SECRET", "SAM", "9600", "1", "33",
                                    "3600", "C:\\SF\\",  "TRUE",   "20"};
  for (int n = 12; n <= 23; ++n) lines.push_back("FALSE");
  lines.push_back("2");
  lines.push_back("0");
  return CrLf(lines);
}

std::string ChainTxt(const std::string& seconds) {
  return CrLf({"1", "ALIAS", "Wendy Wiv", "", "31", "F", "0", "01/01/95", "80", "25", "255", "0",
               "1", "1", "1", seconds, "C:\\WWIV\\GFILES\\", "C:\\WWIV\\DATA\\", "NODE.LOG",
               "14400", "2", "WWIV BBS", "0"});
}

std::string TribbsSys() {
  return CrLf({"12", "Tri Caller", "PASS", "25", "N", "Y", "77", "555-1212", "Houston, TX",
               "01/02/70", "5", "3", "38400", "38400", "Y", "N"});
}

// ---- Reading each format ------------------------------------------------

struct Expected {
  std::string user;
  int32_t baud;
  int16_t port;
  bool ansi;
  int16_t security;
  int16_t minutes;
  int16_t node;
};

struct FormatCase {
  const char* label;
  const char* file_name;  // as the BBS wrote it (letter case varies)
  std::string bytes;
  void (*reader)(DoorSession&, StartupConsole&);
  Expected expected;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.label; }

class DropFileRead : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DropFileRead, FillsTheSession) {
  const FormatCase& c = GetParam();
  DropDir dir;
  dir.Write(c.file_name, c.bytes);
  DoorSession session;
  session.DropFilePath = dir.Path();
  RecordingConsole rec;
  c.reader(session, rec.console);
  EXPECT_TRUE(rec.lines.empty());
  EXPECT_EQ(session.UserName, c.expected.user);
  EXPECT_EQ(session.BaudRate, c.expected.baud);
  EXPECT_EQ(session.ComPort, c.expected.port);
  EXPECT_EQ(session.AnsiEnabled, c.expected.ansi);
  EXPECT_EQ(session.SecurityLevel, c.expected.security);
  EXPECT_EQ(session.MinutesAllowed, c.expected.minutes);
  EXPECT_EQ(session.NodeNumber, c.expected.node);
}

std::string LfOnly(std::string text) {
  std::string out;
  for (char ch : text)
    if (ch != '\r') out.push_back(ch);
  return out;
}

// A DOOR.SYS whose node line is empty: the number comes from line 5 and
// every later line moves up by one.
std::string DoorSysEmptyNodeLine() {
  return CrLf({"COM1:", "2400", "8", "", "19200", "Y", "Y", "Y", "Y", "Rick Greer", "Lewisville",
               "1", "2", "PW", "110", "1456", "03/14/88", "7560", "126", "60", "GR"});
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DropFileRead,
    ::testing::Values(
        FormatCase{"DoorSysCom2", "DOOR.SYS", DoorSys("COM2:", "14400", "GR"), ReadDoorSys,
                   {"Rick Greer", 14400, 2, true, 110, 126, 3}},
        FormatCase{"DoorSysCom0IsLocal", "door.sys", DoorSys("COM0:", "9600", "GR"), ReadDoorSys,
                   {"Rick Greer", 0, 0, true, 110, 126, 3}},
        // Only "GR" in capitals means graphics; LF line ends are read too.
        FormatCase{"DoorSysLowerGr", "Door.Sys", LfOnly(DoorSys("COM1", "2400", "gr")),
                   ReadDoorSys, {"Rick Greer", 2400, 1, false, 110, 126, 3}},
        FormatCase{"DoorSysEmptyNumberLine", "DOOR.SYS", DoorSysEmptyNodeLine(), ReadDoorSys,
                   {"Lewisville", 2400, 1, true, 1456, 60, 19200}},
        FormatCase{"Dorinfo", "DORINFO1.DEF", Dorinfo("COM2", "2400 BAUD,N,8,1", "DOE", "1"),
                   ReadDorinfo, {"JANE DOE", 2400, 2, true, 50, 45, 0}},
        FormatCase{"DorinfoLocalNoLastName", "dorinfo1.def",
                   Dorinfo("COM0", "0 BAUD,N,8,1", "", "0"), ReadDorinfo,
                   {"JANE ", 0, 0, false, 50, 45, 0}},
        FormatCase{"CallinfoCode3", "CALLINFO.BBS", Callinfo("3"), ReadCallinfo,
                   {"JOE CALLER", 9600, 2, true, 30, 40, 4}},
        FormatCase{"CallinfoCode9IsLocal", "CALLINFO.BBS", Callinfo("9"), ReadCallinfo,
                   {"JOE CALLER", 0, 2, true, 30, 40, 4}},
        FormatCase{"CallinfoCodeNotANumber", "CALLINFO.BBS", Callinfo("FAST"), ReadCallinfo,
                   {"JOE CALLER", 2400, 2, true, 30, 40, 4}},
        FormatCase{"Sfdoors", "SFDOORS.DAT", Sfdoors(), ReadSfdoors,
                   {"SAM SPADE", 9600, 1, true, 20, 33, 2}},
        FormatCase{"ChainTxtSecondsToMinutes", "chain.txt", ChainTxt("3599"), ReadChainTxt,
                   {"Wendy Wiv", 14400, 2, true, 255, 59, 0}},
        FormatCase{"Tribbs", "TRIBBS.SYS", TribbsSys(), ReadTribbsSys,
                   {"Tri Caller", 38400, 3, true, 25, 77, 5}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Failures -------------------------------------------------------------

struct FailureCase {
  const char* label;
  void (*reader)(DoorSession&, StartupConsole&);
  const char* file_name;
  std::string bytes;         // empty: the file is not written
  std::string message_tail;  // after the upper-cased directory
  bool read_failure;         // "reading" message rather than "not found"
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class DropFileFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DropFileFailure, WritesItsLineAndEnds) {
  const FailureCase& c = GetParam();
  DropDir dir;
  if (!c.bytes.empty()) dir.Write(c.file_name, c.bytes);
  DoorSession session;
  session.DropFilePath = dir.Path();
  RecordingConsole rec;
  std::string line = FailureLine(rec, [&] { c.reader(session, rec.console); });
  std::string path = UpperCase(dir.Path());
  if (c.read_failure) {
    EXPECT_EQ(line, Failure(c.message_tail.substr(0, c.message_tail.find('|')) + path +
                            c.message_tail.substr(c.message_tail.find('|') + 1)));
  } else {
    EXPECT_EQ(line, Failure(" ERROR: " + path + c.message_tail));
  }
}

std::string DoorSysBadNode() { return DoorSys("COM1:", "2400", "GR", "one"); }

INSTANTIATE_TEST_SUITE_P(
    Messages, DropFileFailure,
    ::testing::Values(
        FailureCase{"DoorSysMissing", ReadDoorSys, "", "", "DOOR.SYS not found!", false},
        FailureCase{"DorinfoMissing", ReadDorinfo, "", "", "DORINFO1.DEF not found!", false},
        FailureCase{"CallinfoMissing", ReadCallinfo, "", "", "CALLINFO.BBS not found!", false},
        FailureCase{"SfdoorsMissing", ReadSfdoors, "", "", "SFDOORS.DAT not found!", false},
        FailureCase{"ChainMissing", ReadChainTxt, "", "", "CHAIN.TXT not found!", false},
        FailureCase{"TribbsMissing", ReadTribbsSys, "", "", "TRIBBS.SYS not found!", false},
        FailureCase{"PcboardMissing", ReadPcboardSys, "", "", "PCBOARD.SYS not found!", false},
        // A number line that holds no number spoils the read.
        FailureCase{"DoorSysBadNumber", ReadDoorSys, "DOOR.SYS", DoorSysBadNode(),
                    " ERROR: Could not read from file: |DOOR.SYS", true},
        FailureCase{"DorinfoBadSpeed", ReadDorinfo, "DORINFO1.DEF",
                    Dorinfo("COM1", "FAST", "DOE", "1"), " ERROR reading from file: |DORINFO1.DEF",
                    true},
        FailureCase{"CallinfoBadSecurity", ReadCallinfo, "CALLINFO.BBS",
                    CrLf({"JOE", "0", "CITY", "high", "40", "COLOR"}),
                    " ERROR reading from file: |CALLINFO.BBS!", true},
        FailureCase{"SfdoorsBadBaud", ReadSfdoors, "SFDOORS.DAT",
                    CrLf({"1", "SAM", "PW", "SAM", "96OO", "1", "33"}),
                    " ERROR reading from file: |SFDOORS.DAT!", true},
        FailureCase{"ChainBadSeconds", ReadChainTxt, "CHAIN.TXT", ChainTxt("lots"),
                    " ERROR reading from file: |CHAIN.TXT!", true},
        FailureCase{"TribbsBadMinutes", ReadTribbsSys, "TRIBBS.SYS",
                    CrLf({"1", "T", "P", "25", "N", "Y", "7x"}),
                    " ERROR reading from file: |TRIBBS.SYS!", true}),
    [](const auto& info) { return std::string(info.param.label); });

// The presence test opens the file for reading and writing, so a file that
// only opens for reading counts as missing.
TEST(DropFilePresence, ReadOnlyFileIsReportedAsNotFound) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens read-only files for writing";
  DropDir dir;
  std::string file = dir.Write("DOOR.SYS", DoorSys("COM1:", "2400", "GR"));
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  DoorSession session;
  session.DropFilePath = dir.Path();
  RecordingConsole rec;
  EXPECT_EQ(FailureLine(rec, [&] { ReadDoorSys(session, rec.console); }),
            Failure(" ERROR: " + UpperCase(dir.Path()) + "DOOR.SYS not found!"));
}

// A directory entry opens for reading but never for writing, even for root:
// the presence test must reject it instead of going on to read it.
TEST(DropFilePresence, EntryThatOnlyOpensForReadingIsNotFound) {
  DropDir dir;
  ASSERT_EQ(mkdir((dir.Path() + "tribbs.sys").c_str(), 0755), 0);
  DoorSession session;
  session.DropFilePath = dir.Path();
  RecordingConsole rec;
  EXPECT_EQ(FailureLine(rec, [&] { ReadTribbsSys(session, rec.console); }),
            Failure(" ERROR: " + UpperCase(dir.Path()) + "TRIBBS.SYS not found!"));
}

// ---- PCBOARD.SYS and USERS --------------------------------------------

std::string PcboardSys(const std::string& speed, uint16_t user_record, const std::string& name,
                       int16_t minutes, uint8_t node, char port, char graphics) {
  std::string rec(128, ' ');
  rec.replace(0, 2, "-1");
  rec[11] = graphics;
  rec.replace(18, 5, speed);
  rec[23] = static_cast<char>(user_record & 0xFF);
  rec[24] = static_cast<char>(user_record >> 8);
  rec.replace(84, name.size(), name);
  rec[109] = static_cast<char>(static_cast<uint16_t>(minutes) & 0xFF);
  rec[110] = static_cast<char>(static_cast<uint16_t>(minutes) >> 8);
  rec[111] = static_cast<char>(node);
  rec[125] = port;
  return rec;
}

std::string Users(const std::vector<uint8_t>& security_levels) {
  std::string out;
  for (uint8_t level : security_levels) {
    std::string rec(400, '\0');
    rec[107] = static_cast<char>(level);
    out += rec;
  }
  return out;
}

struct PcbRun {
  DoorSession session;
  RecordingConsole rec;
};

TEST(Pcboard, ReadsBothRecords) {
  struct Case {
    const char* speed;
    uint16_t user_record;
    int32_t baud;
    int16_t security;
  };
  const Case cases[] = {
      {"2400 ", 1, 2400, 10},  // user 1 is the first USERS record
      {"Local", 2, 0, 20},     // the word Local is no number: a local session
      {"57600", 3, 57600, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    DropDir dir;
    dir.Write("PCBOARD.SYS", PcboardSys(c.speed, c.user_record, "  PETE PCB", 300, 7, '2', 'Y'));
    dir.Write("USERS", Users({10, 20, 250}));
    DoorSession session;
    session.DropFilePath = dir.Path();
    RecordingConsole rec;
    ReadPcboardSys(session, rec.console);
    EXPECT_TRUE(rec.lines.empty());
    EXPECT_EQ(session.BaudRate, c.baud);
    EXPECT_EQ(session.SecurityLevel, c.security);
    EXPECT_EQ(session.UserName, "PETE PCB");
    EXPECT_EQ(session.MinutesAllowed, 300);
    EXPECT_EQ(session.NodeNumber, 7);
    EXPECT_EQ(session.ComPort, 2);
    EXPECT_TRUE(session.AnsiEnabled);
  }
}

TEST(Pcboard, Failures) {
  struct Case {
    const char* label;
    std::string pcboard;  // empty: not written
    std::string users;    // empty: not written
    std::string tail;     // after the mark
  };
  std::string good = PcboardSys("9600 ", 2, "PETE", 60, 1, '1', 'N');
  const Case cases[] = {
      {"no USERS", good, "", " ERROR: |USERS not found!"},
      {"short PCBOARD.SYS", good.substr(0, 100), Users({1, 2}),
       " ERROR reading from file: |PCBOARD.SYS!"},
      {"user beyond USERS", good, Users({1}), " ERROR reading from file: |USERS!"},
      {"user record 0", PcboardSys("9600 ", 0, "PETE", 60, 1, '1', 'N'), Users({1}),
       " ERROR reading from file: |USERS!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DropDir dir;
    if (!c.pcboard.empty()) dir.Write("pcboard.sys", c.pcboard);
    if (!c.users.empty()) dir.Write("users", c.users);
    DoorSession session;
    session.DropFilePath = dir.Path();
    RecordingConsole rec;
    std::string bar = c.tail;
    size_t cut = bar.find('|');
    std::string expected =
        Failure(bar.substr(0, cut) + UpperCase(dir.Path()) + bar.substr(cut + 1));
    EXPECT_EQ(FailureLine(rec, [&] { ReadPcboardSys(session, rec.console); }), expected);
  }
}

}  // namespace
}  // namespace vek::test
