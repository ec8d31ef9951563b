/*
 * Writes sample drop files into a temporary directory, runs the matching reader and checks the
 * DoorSession it fills or the single error line it ends with. Builder functions produce each
 * format's lines or binary records, with only the varying fields as arguments. Two parameterised
 * tests carry the text formats, one for good files and one for failures. PCBOARD.SYS, which needs
 * a second file for the security level, and DOOR32.SYS, which can pass on an open socket, have
 * tests of their own. A reader is given only the directory and finds its file there whatever the
 * letter case.
 */
#include "door/drop_files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "door/startup_fixture.h"

namespace vek::test {
namespace {

// ---- Fixtures in each package's published layout ----------------------

std::string DoorSys(const std::string& port, const std::string& baud, const std::string& graphics,
                    const std::string& node = "3", const std::string& minutes = "126") {
  return CrLf({port, baud, "8", node, "19200", "Y", "Y", "Y", "Y", "Rick Greer", "Lewisville, Tx.",
               "214 221-7814", "214 221-7814", "PASSWORD", "110", "1456", "03/14/88", "7560",
               minutes, graphics, "23", "Y", "1,2,3,4,5,6,7", "7", "12/31/99", "14", "Y", "0", "0",
               "0", "999"});
}

std::string Dorinfo(const std::string& port, const std::string& speed, const std::string& last,
                    const std::string& graphics, const std::string& minutes = "45") {
  return CrLf({"THE VEK BOARD", "JOHN", "SYSOP", port, speed, "0", "JANE", last, "DALLAS, TX",
               graphics, "50", minutes, "-1"});
}

std::string Callinfo(const std::string& code, const std::string& port = "COM2") {
  std::vector<std::string> lines = {"JOE CALLER", code, "AUSTIN, TX", "30", "40", "COLOR"};
  for (int n = 7; n <= 28; ++n) lines.push_back("x" + std::to_string(n));
  lines.push_back(port);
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
  // The cases fill this struct by position, and most members are integers, so two values swapped
  // in a row still compile.
  std::string user;
  // 0 means a local session, even where the file also names a port.
  int32_t baud;
  int16_t port;
  bool ansi;
  int16_t security;
  // The session holds 16 bits, so 32767 is the largest value a file can bring.
  int16_t minutes;
  int16_t node;
};

struct FormatCase {
  const char* label;
  const char* file_name;  // as the BBS wrote it (letter case varies)
  std::string bytes;
  // All readers share this signature, which lets one test body serve each format.
  void (*reader)(DoorSession&, StartupConsole&);
  Expected expected;
};

// Gives GoogleTest the label to print for a failing case instead of the struct's bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.label; }

class DropFileRead : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DropFileRead, FillsTheSession) {
  const FormatCase& c = GetParam();
  DropDir dir;
  dir.Write(c.file_name, c.bytes);
  DoorSession session;
  // The path must end with its separator, since file names are appended to it directly.
  session.DropFilePath = dir.Path();
  RecordingConsole rec;
  c.reader(session, rec.console);
  // A successful read writes nothing to the console; its only result is the session.
  EXPECT_TRUE(rec.lines.empty());
  EXPECT_EQ(session.UserName, c.expected.user);
  EXPECT_EQ(session.BaudRate, c.expected.baud);
  EXPECT_EQ(session.ComPort, c.expected.port);
  EXPECT_EQ(session.AnsiEnabled, c.expected.ansi);
  EXPECT_EQ(session.SecurityLevel, c.expected.security);
  EXPECT_EQ(session.MinutesAllowed, c.expected.minutes);
  EXPECT_EQ(session.NodeNumber, c.expected.node);
}

// Drops the carriage returns from a CRLF text, so the same sample also tests files with bare line
// feeds.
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

// Seconds become whole minutes by dropping the rest: 3599 / 60 gives 59, 40000 / 60 gives 666.
// Clamping comes after the division: 40000 seconds need no clamp although they exceed 16 bits,
// while 2400000 seconds are 40000 minutes and end at 32767. A rate code that is no number is
// treated like code 0, 2400. Code 5 gives a local session but keeps the port number from the file.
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
        // The rate code of line 2; a code beyond the table on a real port is a
        // remote session, shown at the fixed port rate.
        FormatCase{"CallinfoCode0", "CALLINFO.BBS", Callinfo("0"), ReadCallinfo,
                   {"JOE CALLER", 2400, 2, true, 30, 40, 4}},
        FormatCase{"CallinfoCode1", "CALLINFO.BBS", Callinfo("1"), ReadCallinfo,
                   {"JOE CALLER", 300, 2, true, 30, 40, 4}},
        FormatCase{"CallinfoCode2", "CALLINFO.BBS", Callinfo("2"), ReadCallinfo,
                   {"JOE CALLER", 1200, 2, true, 30, 40, 4}},
        FormatCase{"CallinfoCode3", "CALLINFO.BBS", Callinfo("3"), ReadCallinfo,
                   {"JOE CALLER", 9600, 2, true, 30, 40, 4}},
        FormatCase{"CallinfoCode4", "CALLINFO.BBS", Callinfo("4"), ReadCallinfo,
                   {"JOE CALLER", 19200, 2, true, 30, 40, 4}},
        FormatCase{"CallinfoCode5IsLocalOnAPort", "CALLINFO.BBS", Callinfo("5"), ReadCallinfo,
                   {"JOE CALLER", 0, 2, true, 30, 40, 4}},
        FormatCase{"CallinfoCode6", "callinfo.bbs", LfOnly(Callinfo("6", "COM1")), ReadCallinfo,
                   {"JOE CALLER", 38400, 1, true, 30, 40, 4}},
        FormatCase{"CallinfoCode9OnAPort", "CALLINFO.BBS", Callinfo("9"), ReadCallinfo,
                   {"JOE CALLER", 38400, 2, true, 30, 40, 4}},
        FormatCase{"CallinfoCode9OnCom0IsLocal", "CALLINFO.BBS", Callinfo("9", "COM0"),
                   ReadCallinfo, {"JOE CALLER", 0, 0, true, 30, 40, 4}},
        FormatCase{"CallinfoCodeNotANumber", "CALLINFO.BBS", Callinfo("FAST"), ReadCallinfo,
                   {"JOE CALLER", 2400, 2, true, 30, 40, 4}},
        FormatCase{"Sfdoors", "SFDOORS.DAT", Sfdoors(), ReadSfdoors,
                   {"SAM SPADE", 9600, 1, true, 20, 33, 2}},
        FormatCase{"ChainTxtSecondsToMinutes", "chain.txt", ChainTxt("3599"), ReadChainTxt,
                   {"Wendy Wiv", 14400, 2, true, 255, 59, 0}},
        FormatCase{"ChainTxtSeconds", "CHAIN.TXT", ChainTxt("32760"), ReadChainTxt,
                   {"Wendy Wiv", 14400, 2, true, 255, 546, 0}},
        // The seconds as WWIV writes them: padded, with a fraction.
        FormatCase{"ChainTxtSecondsWithFraction", "CHAIN.TXT", LfOnly(ChainTxt("   32760.00")),
                   ReadChainTxt, {"Wendy Wiv", 14400, 2, true, 255, 546, 0}},
        FormatCase{"Tribbs", "TRIBBS.SYS", TribbsSys(), ReadTribbsSys,
                   {"Tri Caller", 38400, 3, true, 25, 77, 5}},
        // Minutes the session cannot hold are clamped, never wrapped.
        FormatCase{"DoorSysMinutesAbove16Bits", "DOOR.SYS",
                   DoorSys("COM2:", "14400", "GR", "3", "40000"), ReadDoorSys,
                   {"Rick Greer", 14400, 2, true, 110, 32767, 3}},
        FormatCase{"DorinfoNegativeMinutes", "DORINFO1.DEF",
                   Dorinfo("COM2", "2400 BAUD,N,8,1", "DOE", "1", "-5"), ReadDorinfo,
                   {"JANE DOE", 2400, 2, true, 50, 0, 0}},
        FormatCase{"ChainTxtSecondsAbove16Bits", "CHAIN.TXT", ChainTxt("40000"), ReadChainTxt,
                   {"Wendy Wiv", 14400, 2, true, 255, 666, 0}},
        FormatCase{"ChainTxtMinutesAbove16Bits", "CHAIN.TXT", ChainTxt("2400000"), ReadChainTxt,
                   {"Wendy Wiv", 14400, 2, true, 255, 32767, 0}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Failures -------------------------------------------------------------

struct FailureCase {
  const char* label;
  void (*reader)(DoorSession&, StartupConsole&);
  // Left empty in the cases where no file is written; the name the message must show is part of
  // message_tail.
  const char* file_name;
  std::string bytes;         // empty: the file is not written
  // For a read failure the text also holds what comes before the directory, with a bar at the
  // place where the directory goes.
  std::string message_tail;  // after the upper-cased directory
  bool read_failure;         // "reading" message rather than "not found"
};

// The label identifies the case in a failure message, as for the read cases above.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class DropFileFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DropFileFailure, WritesItsLineAndEnds) {
  const FailureCase& c = GetParam();
  DropDir dir;
  // Empty bytes leave the directory empty, which is how the "not found" cases are made. A present
  // file of zero length can therefore not be described by this table.
  if (!c.bytes.empty()) dir.Write(c.file_name, c.bytes);
  DoorSession session;
  session.DropFilePath = dir.Path();
  RecordingConsole rec;
  std::string line = FailureLine(rec, [&] { c.reader(session, rec.console); });
  // The message shows the directory in capitals, although the reader opened it under its real
  // name.
  std::string path = UpperCase(dir.Path());
  if (c.read_failure) {
    // " ERROR reading from file: |CHAIN.TXT!" is cut at the bar and becomes the text, the
    // directory in capitals, then "CHAIN.TXT!". A row with read_failure set must contain the bar.
    EXPECT_EQ(line, Failure(c.message_tail.substr(0, c.message_tail.find('|')) + path +
                            c.message_tail.substr(c.message_tail.find('|') + 1)));
  } else {
    EXPECT_EQ(line, Failure(" ERROR: " + path + c.message_tail));
  }
}

// The word "one" stands where the node number belongs. An empty line there is passed over, but a
// line with other text is an error.
std::string DoorSysBadNode() { return DoorSys("COM1:", "2400", "GR", "one"); }

// The wording differs between readers and is compared exactly: DOOR.SYS has its own phrase, and
// its read error and that of DORINFO1.DEF end without an exclamation mark. The bad speed "96OO" is
// written with two letters O. The seconds may have a fraction, as the read cases show, but a point
// with no digits after it or a letter at the end spoils the number.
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
        FailureCase{"ChainSecondsWithLetter", ReadChainTxt, "CHAIN.TXT", ChainTxt("32760x"),
                    " ERROR reading from file: |CHAIN.TXT!", true},
        FailureCase{"ChainSecondsBadFraction", ReadChainTxt, "CHAIN.TXT", ChainTxt("32760.0x"),
                    " ERROR reading from file: |CHAIN.TXT!", true},
        FailureCase{"ChainSecondsPointOnly", ReadChainTxt, "CHAIN.TXT", ChainTxt("32760."),
                    " ERROR reading from file: |CHAIN.TXT!", true},
        FailureCase{"TribbsBadMinutes", ReadTribbsSys, "TRIBBS.SYS",
                    CrLf({"1", "T", "P", "25", "N", "Y", "7x"}),
                    " ERROR reading from file: |TRIBBS.SYS!", true}),
    [](const auto& info) { return std::string(info.param.label); });

// The presence test opens the file for reading and writing, so a file that
// only opens for reading counts as missing.
TEST(DropFilePresence, ReadOnlyFileIsReportedAsNotFound) {
  // Root is not bound by permission bits, so the file would open for writing and the read would
  // succeed.
  if (geteuid() == 0) GTEST_SKIP() << "root opens read-only files for writing";
  DropDir dir;
  std::string file = dir.Write("DOOR.SYS", DoorSys("COM1:", "2400", "GR"));
  // The contents are valid, so the mode alone is what makes the reader report the file as missing.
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
  // The directory takes the drop file's name in lower case, so the search does find an entry, and
  // the open for writing is what fails.
  ASSERT_EQ(mkdir((dir.Path() + "tribbs.sys").c_str(), 0755), 0);
  DoorSession session;
  session.DropFilePath = dir.Path();
  RecordingConsole rec;
  EXPECT_EQ(FailureLine(rec, [&] { ReadTribbsSys(session, rec.console); }),
            Failure(" ERROR: " + UpperCase(dir.Path()) + "TRIBBS.SYS not found!"));
}

// ---- PCBOARD.SYS and USERS --------------------------------------------

void PutLe16(std::string& rec, size_t offset, int value) {
  // Low byte first. Going through uint16_t gives negative values their two's complement form: -5
  // is 0xFFFB and is stored as FB FF, while 1000 is 0x03E8 and is stored as E8 03. Both offsets
  // must lie inside the string, as nothing here extends it.
  rec[offset] = static_cast<char>(static_cast<uint16_t>(value) & 0xFF);
  rec[offset + 1] = static_cast<char>(static_cast<uint16_t>(value) >> 8);
}

// A PCBOARD.SYS record as PCBoard lays it out; `speed` is the connect
// speed at offset 18, `port_speed` the port's own rate at offset 13.
std::string PcboardSys(const std::string& speed, uint16_t user_record, const std::string& name,
                       int16_t minutes, uint8_t node, char port, char graphics,
                       const std::string& port_speed = "38400") {
  // Blanks are the fill, so a text field shorter than its slot is already padded when it is
  // written.
  std::string rec(128, ' ');
  rec.replace(0, 11, "-1 0 0-1 -1");  // display, printer, page bell, alarm, sysop, error corr.
  rec[11] = graphics;
  rec[12] = 'A';                      // node chat
  // This and the connect speed are expected as exactly five characters, which is why the cases
  // write "2400 " and " 9600".
  rec.replace(13, 5, port_speed);
  rec.replace(18, 5, speed);
  // A binary number, unlike the speeds before it. It counts the records of USERS from 1.
  PutLe16(rec, 23, user_record);
  rec.replace(25, name.find(' ') == std::string::npos ? name.size() : name.find(' '), name);
  rec.replace(40, 6, "SECRET");
  // A second time value that the reader must not take: the cases expect the minutes from offset
  // 109, such as 546, and never this 60.
  PutLe16(rec, 61, 60);               // time allowed
  rec.replace(84, name.size(), name);
  PutLe16(rec, 109, minutes);
  // The node is a single binary byte, while the port further on is a character, '0' to '9' rather
  // than 0 to 9.
  rec[111] = static_cast<char>(node);
  rec.replace(112, 5, "00:00");       // event time
  rec.replace(117, 2, " 0");          // event active
  rec[125] = port;
  return rec;
}

std::string Users(const std::vector<uint8_t>& security_levels) {
  std::string out;
  for (uint8_t level : security_levels) {
    // Records are 400 bytes with the security level in the one byte at offset 107, so a level from
    // this file lies between 0 and 255. Record n starts at (n - 1) * 400.
    std::string rec(400, '\0');
    rec[107] = static_cast<char>(level);
    out += rec;
  }
  return out;
}

// PCBoard's USERS.SYS for one call: the 40-byte header, the caller's
// 218-byte record, then the conference bit fields.
std::string UsersSys(int16_t security, uint16_t user_record = 2) {
  std::string header(40, '\0');
  PutLe16(header, 0, 1500);           // version
  // Only the low half is written; the high half is already zero from the header's fill.
  PutLe16(header, 2, user_record);    // record number in USERS (32 bits)
  PutLe16(header, 6, 218);            // size of the record
  PutLe16(header, 8, 40);             // conference areas
  PutLe16(header, 10, 5);             // bit fields
  PutLe16(header, 12, 5);             // size of each
  std::string rec(218, '\0');
  rec.replace(0, 12, "JANE DRILLER");
  rec.replace(26, 9, "TULSA, OK");
  rec.replace(51, 6, "SECRET");
  // The level is 16 bits wide here, so it can be above 255 or negative. Behind the 40-byte header
  // it sits at offset 145 of the file.
  PutLe16(rec, 105, security);
  // Header and record together make 258 bytes, the least the reader accepts. The 25 bytes at the
  // end are five fields of five bytes, matching the two counts in the header.
  return header + rec + std::string(25, '\0');
}

TEST(Pcboard, ConnectSpeedAndPort) {
  struct Case {
    const char* speed;       // offset 18
    const char* port_speed;  // offset 13
    char port;               // offset 125
    int32_t baud;
    int16_t com;
  };
  // The speed field has room for five characters, so longer words appear cut off. A word other
  // than Local does not make the session local by itself: with port '1' the port speed is used,
  // and with port '0' the speed is 0.
  const Case cases[] = {
      {"2400 ", "38400", '1', 2400, 1},
      {"38400", "38400", '1', 38400, 1},
      {"Local", "38400", '1', 0, 1},  // the word Local is no number: a local session
      {"Local", "38400", '0', 0, 0},
      // The connection type of a network writer: the port speed stands in, or
      // the fixed port rate when that is no number either; COM0 stays local.
      {"Telne", "57600", '1', 57600, 1},
      {"Telne", " 9600", '1', 9600, 1},
      {"Telne", "     ", '1', 38400, 1},
      {"Telne", "38400", '0', 0, 0},
  };
  for (const Case& c : cases) {
    // The rows have no labels, so the three varying inputs are joined to name the one that failed.
    SCOPED_TRACE(std::string(c.speed) + "/" + c.port_speed + "/" + c.port);
    DropDir dir;
    dir.Write("PCBOARD.SYS",
              PcboardSys(c.speed, 2, "JANE DRILLER", 546, 7, c.port, 'Y', c.port_speed));
    // User record 2 must give 50. The neighbours 10 and 250 would show a lookup that is one record
    // too low or too high.
    dir.Write("USERS", Users({10, 50, 250}));
    DoorSession session;
    session.DropFilePath = dir.Path();
    RecordingConsole rec;
    ReadPcboardSys(session, rec.console);
    EXPECT_TRUE(rec.lines.empty());
    EXPECT_EQ(session.BaudRate, c.baud);
    EXPECT_EQ(session.ComPort, c.com);
    EXPECT_EQ(session.UserName, "JANE DRILLER");
    EXPECT_EQ(session.SecurityLevel, 50);
    EXPECT_EQ(session.MinutesAllowed, 546);
    EXPECT_EQ(session.NodeNumber, 7);
    // The graphics byte is 'Y' in all rows, whatever the speed, so a local session has ANSI as
    // well.
    EXPECT_TRUE(session.AnsiEnabled);
  }
}

// The security level comes from the USERS record the user record number
// selects, or, with no USERS file, from the per-call USERS.SYS.
TEST(Pcboard, SecurityFromUsersOrUsersSys) {
  struct Case {
    const char* label;
    uint16_t user_record;
    const char* users_name;  // nullptr: not written
    std::string users;
    const char* users_sys_name;
    std::string users_sys;
    int16_t security;
  };
  // With both files present the levels differ, 20 against 50, to show which one was used. The
  // lower-case row asks for user 9 while the USERS.SYS header says 2, and is still read: the file
  // describes one caller, and its record number is not matched against PCBOARD.SYS. 1000 and -5
  // would not fit the single byte of USERS. The last row is cut to 258 bytes, the shortest file
  // that can be read.
  const Case cases[] = {
      {"user 1 is the first USERS record", 1, "USERS", Users({10, 20, 250}), nullptr, "", 10},
      {"USERS record 3", 3, "users", Users({10, 20, 250}), nullptr, "", 250},
      {"USERS wins over USERS.SYS", 2, "USERS", Users({10, 20}), "USERS.SYS", UsersSys(50), 20},
      {"USERS.SYS alone", 2, nullptr, "", "USERS.SYS", UsersSys(50), 50},
      {"USERS.SYS in lower case, a 16-bit level", 9, nullptr, "", "users.sys", UsersSys(1000),
       1000},
      {"USERS.SYS of exactly header and record", 2, nullptr, "", "USERS.SYS",
       UsersSys(-5).substr(0, 258), -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DropDir dir;
    dir.Write("pcboard.sys", PcboardSys("38400", c.user_record, "JANE DRILLER", 546, 1, '1', 'Y'));
    // A null name leaves the file out, so each row decides which of the two sources exists.
    if (c.users_name != nullptr) dir.Write(c.users_name, c.users);
    if (c.users_sys_name != nullptr) dir.Write(c.users_sys_name, c.users_sys);
    DoorSession session;
    session.DropFilePath = dir.Path();
    RecordingConsole rec;
    ReadPcboardSys(session, rec.console);
    EXPECT_TRUE(rec.lines.empty());
    EXPECT_EQ(session.SecurityLevel, c.security);
    EXPECT_EQ(session.UserName, "JANE DRILLER");
    EXPECT_EQ(session.BaudRate, 38400);
    EXPECT_EQ(session.ComPort, 1);
    EXPECT_EQ(session.MinutesAllowed, 546);
    EXPECT_EQ(session.NodeNumber, 1);
    EXPECT_TRUE(session.AnsiEnabled);
  }
}

TEST(Pcboard, Failures) {
  struct Case {
    const char* label;
    std::string pcboard;    // empty: not written
    std::string users;      // empty: not written
    std::string users_sys;  // empty: not written
    std::string tail;       // after the mark
  };
  // A valid record for user 2. Most rows reuse it, so their failure can come only from the users
  // files or from the cut they make in it.
  std::string good = PcboardSys("9600 ", 2, "PETE", 60, 1, '1', 'N');
  // User 2 needs a second USERS record, and a file with one record has none; record 0 does not
  // exist either, as counting starts at 1. 257 bytes of USERS.SYS are one short of header and
  // record. Errors in USERS.SYS are reported under the name USERS, so the message alone does not
  // tell which of the two files was read.
  const Case cases[] = {
      {"neither USERS nor USERS.SYS", good, "", "", " ERROR: |USERS not found!"},
      {"short PCBOARD.SYS", good.substr(0, 100), Users({1, 2}), "",
       " ERROR reading from file: |PCBOARD.SYS!"},
      {"user beyond USERS", good, Users({1}), "", " ERROR reading from file: |USERS!"},
      {"user record 0", PcboardSys("9600 ", 0, "PETE", 60, 1, '1', 'N'), Users({1}), "",
       " ERROR reading from file: |USERS!"},
      {"USERS.SYS shorter than header and record", good, "", UsersSys(50).substr(0, 257),
       " ERROR reading from file: |USERS!"},
      {"USERS.SYS of a header only", good, "", UsersSys(50).substr(0, 40),
       " ERROR reading from file: |USERS!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    DropDir dir;
    // The file names are written in lower case while the expected messages have them in capitals:
    // the message shows the standard name, not the one found on disk.
    if (!c.pcboard.empty()) dir.Write("pcboard.sys", c.pcboard);
    if (!c.users.empty()) dir.Write("users", c.users);
    if (!c.users_sys.empty()) dir.Write("USERS.SYS", c.users_sys);
    DoorSession session;
    session.DropFilePath = dir.Path();
    RecordingConsole rec;
    std::string bar = c.tail;
    // The bar marks where the directory goes. In this table the "not found" rows have one too, so
    // one expression builds both kinds of message.
    size_t cut = bar.find('|');
    std::string expected =
        Failure(bar.substr(0, cut) + UpperCase(dir.Path()) + bar.substr(cut + 1));
    EXPECT_EQ(FailureLine(rec, [&] { ReadPcboardSys(session, rec.console); }), expected);
  }
}

}  // namespace
}  // namespace vek::test

// ---- DOOR32.SYS ------------------------------------------------------------

namespace vek::test {
namespace {

std::string Door32Sys(const std::string& comm_type, const std::string& handle,
                      const std::string& real_name = "Dora Driller",
                      const std::string& emulation = "1") {
  return CrLf({comm_type, handle, "115200", "Mystic 1.12", "17", real_name, "dora", "30", "45",
               emulation, "2"});
}

// A connected socket pair for the comm type 2 cases; closed at the end.
struct SocketFds {
  int fds[2] = {-1, -1};
  // EXPECT is used because GoogleTest's ASSERT macros return from the function, which a
  // constructor does not allow.
  SocketFds() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
  ~SocketFds() {
    close(fds[0]);
    close(fds[1]);
  }
};

TEST(Door32Sys, FieldsOfEachCommType) {
  // The pair must stay open for the whole loop. Two rows use the same descriptor one after the
  // other, so the reader must leave it open as well.
  SocketFds sock;
  std::string fd = std::to_string(sock.fds[0]);
  struct Case {
    const char* label;
    std::string bytes;
    Expected expected;
    // -1 means the session has no socket. The serial row checks that its handle, 2, becomes the
    // port and not a descriptor.
    int socket;
  } cases[] = {
      {"telnet", Door32Sys("2", fd), {"Dora Driller", 115200, 0, true, 30, 45, 2}, sock.fds[0]},
      {"serial", Door32Sys("1", "2"), {"Dora Driller", 115200, 2, true, 30, 45, 2}, -1},
      {"local", Door32Sys("0", "0"), {"Dora Driller", 0, 0, true, 30, 45, 2}, -1},
      // No real name: the handle; emulation 0 is plain ASCII, 3 (RIP) and 4 show ANSI.
      {"handle", Door32Sys("0", "0", "", "0"), {"dora", 0, 0, false, 30, 45, 2}, -1},
      {"rip", Door32Sys("0", "0", "Dora Driller", "3"), {"Dora Driller", 0, 0, true, 30, 45, 2}, -1},
      {"speedless socket",
       CrLf({"2", fd, "0", "BBS", "1", "Dora Driller", "dora", "30", "45", "4", "2"}),
       {"Dora Driller", kUnknownRemoteSpeed, 0, true, 30, 45, 2}, sock.fds[0]},
      // Minutes the session cannot hold are clamped, as in every drop file.
      {"minutes above 16 bits",
       CrLf({"0", "0", "0", "BBS", "1", "Dora Driller", "dora", "30", "40000", "1", "2"}),
       {"Dora Driller", 0, 0, true, 30, 32767, 2}, -1},
      {"negative minutes",
       CrLf({"0", "0", "0", "BBS", "1", "Dora Driller", "dora", "30", "-5", "1", "2"}),
       {"Dora Driller", 0, 0, true, 30, 0, 2}, -1},
  };
  for (const Case& c : cases) {
    DropDir dir;
    dir.Write("Door32.Sys", c.bytes);
    DoorSession session;
    session.DropFilePath = dir.Path();
    RecordingConsole rec;
    ReadDoor32Sys(session, rec.console);
    EXPECT_TRUE(rec.lines.empty()) << c.label;
    EXPECT_EQ(session.UserName, c.expected.user) << c.label;
    EXPECT_EQ(session.BaudRate, c.expected.baud) << c.label;
    EXPECT_EQ(session.ComPort, c.expected.port) << c.label;
    EXPECT_EQ(session.AnsiEnabled, c.expected.ansi) << c.label;
    EXPECT_EQ(session.SecurityLevel, c.expected.security) << c.label;
    EXPECT_EQ(session.MinutesAllowed, c.expected.minutes) << c.label;
    EXPECT_EQ(session.NodeNumber, c.expected.node) << c.label;
    EXPECT_EQ(session.SocketHandle, c.socket) << c.label;
  }
}

TEST(Door32Sys, BadHandlesAndFilesAreOneLine) {
  int p[2];
  // The read end of a pipe is an open descriptor but no socket, which tells the second check apart
  // from the first.
  ASSERT_EQ(pipe(p), 0);
  // A fresh socket passes the checks for an open descriptor and for a socket, and fails only the
  // one for a connection.
  int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  DropDir probe;
  std::string path = UpperCase(probe.Path());
  struct Case {
    std::string bytes;  // empty: no file
    std::string line;
  } cases[] = {
      {Door32Sys("2", "987"), " ERROR: DOOR32.SYS socket handle 987 is not an open descriptor!"},
      {Door32Sys("2", std::to_string(p[0])),
       " ERROR: DOOR32.SYS socket handle " + std::to_string(p[0]) + " is not a socket!"},
      {Door32Sys("2", std::to_string(unconnected)),
       " ERROR: DOOR32.SYS socket handle " + std::to_string(unconnected) + " is not connected!"},
      {Door32Sys("3", "0"), " ERROR: DOOR32.SYS comm type 3 is not 0, 1 or 2!"},
      {CrLf({"2", "socket"}), " ERROR reading from file: " + path + "DOOR32.SYS!"},
      {"", " ERROR: " + path + "DOOR32.SYS not found!"},
  };
  for (const Case& c : cases) {
    if (!c.bytes.empty()) probe.Write("DOOR32.SYS", c.bytes);
    // The directory is shared by all rows, so the file of the row before has to be removed for the
    // "not found" case.
    if (c.bytes.empty()) std::remove((probe.Path() + "DOOR32.SYS").c_str());
    DoorSession session;
    session.DropFilePath = probe.Path();
    RecordingConsole rec;
    EXPECT_EQ(FailureLine(rec, [&] { ReadDoor32Sys(session, rec.console); }), Failure(c.line));
  }
  // The descriptors are closed only after the loop. Closed any sooner, their rows would get the
  // message for a descriptor that is not open.
  close(p[0]);
  close(p[1]);
  close(unconnected);
}

}  // namespace
}  // namespace vek::test
