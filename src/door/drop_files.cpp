#include "door/drop_files.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/line/stream_line.h"
#include "text/format.h"
#include "text/text_reader.h"

namespace vek {
namespace {

// The names and message tails of one drop file.
struct DropFileNames {
  const char* tested;        // name whose presence is tested
  const char* opened;        // name opened for reading
  const char* not_found;     // tail after the path when it is missing
  const char* open_failure;  // tail after the path when it cannot be opened
};

int16_t Low16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// Minutes of a caller's time: a number the session cannot hold (or one
// below zero) is pulled back to the nearest that it can, not wrapped, so
// 40000 minutes is a long session rather than an end after the title.
int16_t Minutes(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, 0, INT16_MAX));
}

// The file `name` in `dir`, whatever the letter case of its directory entry;
// the plain concatenation when no entry matches.
std::string PathIn(const std::string& dir, const std::string& name) {
  std::string found = FindFileNoCase(dir, name);
  return found.empty() ? dir + name : found;
}

// A drop file is present when it opens in the current open mode (read and
// write at start-up), so a read-only file counts as missing.
bool OpensForReadWrite(const std::string& path) {
  RecordFile file;
  if (file.Open(path, 1) != 0) return false;
  file.Close();
  return true;
}

std::string ShownPath(const DoorSession& session) { return UpperCase(session.DropFilePath); }

void TestPresent(const DoorSession& session, StartupConsole& console, const char* name,
                 const char* not_found_tail) {
  if (!OpensForReadWrite(PathIn(session.DropFilePath, name))) {
    StartupFailure(console, std::string(1, kMessageMark) + " ERROR: " + ShownPath(session) +
                                not_found_tail);
  }
}

[[noreturn]] void OpenFailure(const DoorSession& session, StartupConsole& console,
                              const char* tail) {
  StartupFailure(console,
                 std::string(1, kMessageMark) + " ERROR opening file:  " + ShownPath(session) + tail);
}

[[noreturn]] void ReadFailure(const DoorSession& session, StartupConsole& console,
                              const char* tail) {
  StartupFailure(console, std::string(1, kMessageMark) + " ERROR reading from file: " +
                              ShownPath(session) + tail);
}

// The common steps of the text drop files: presence test, open, the
// format's reads, and one check of every read at the end.
void ReadTextDropFile(DoorSession& session, StartupConsole& console, const DropFileNames& names,
                      const std::function<void(TextReader&)>& read_fields,
                      const std::function<void()>& read_failure) {
  TestPresent(session, console, names.tested, names.not_found);
  std::string bytes;
  TextLoad load = LoadTextFile(PathIn(session.DropFilePath, names.opened), bytes);
  if (load == TextLoad::kOpenFailed) OpenFailure(session, console, names.open_failure);
  TextReader reader(bytes);
  read_fields(reader);
  if (load == TextLoad::kReadFailed || reader.Failed()) read_failure();
}

void SkipLines(TextReader& in, int count) {
  for (int i = 0; i < count; ++i) in.SkipLine();
}

// A whole text read as a signed 32-bit number; nothing when it is not one.
std::optional<int32_t> WholeNumber(const std::string& text) {
  TextReader reader(text);
  if (text.empty() || text.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
  int32_t value = reader.ReadNumber();
  if (reader.Failed()) return std::nullopt;
  return value;
}

int16_t Le16(const std::vector<uint8_t>& rec, size_t offset) {
  return static_cast<int16_t>(rec[offset] | (rec[offset + 1] << 8));
}

std::string Field(const std::vector<uint8_t>& rec, size_t offset, size_t length) {
  return std::string(reinterpret_cast<const char*>(rec.data()) + offset, length);
}

}  // namespace

void ReadDoorSys(DoorSession& session, StartupConsole& console) {
  ReadTextDropFile(
      session, console, {"door.sys", "door.sys", "DOOR.SYS not found!", "DOOR.SYS!"},
      [&](TextReader& in) {
        session.ComPort = in.ReadPortDigit();                   // 1
        if (session.ComPort != 0) {
          session.BaudRate = in.ReadNumber();                   // 2
        } else {
          in.SkipLine();                                        // 2: a local session
        }
        in.SkipLine();                                          // 3
        session.NodeNumber = Low16(in.ReadNumber());            // 4
        SkipLines(in, 5);                                       // 5-9
        session.UserName = in.ReadText();                       // 10
        SkipLines(in, 4);                                       // 11-14
        session.SecurityLevel = Low16(in.ReadNumber());         // 15
        SkipLines(in, 3);                                       // 16-18
        session.MinutesAllowed = Minutes(in.ReadNumber());      // 19
        session.AnsiEnabled = in.ReadText() == "GR";            // 20
      },
      [&] {
        StartupFailure(console, std::string(1, kMessageMark) +
                                    " ERROR: Could not read from file: " + ShownPath(session) +
                                    "DOOR.SYS");
      });
}

void ReadDorinfo(DoorSession& session, StartupConsole& console) {
  ReadTextDropFile(
      session, console,
      {"dorinfo1.def", "dorinfo1.def", "DORINFO1.DEF not found!", "DORINFO1.DEF!"},
      [&](TextReader& in) {
        SkipLines(in, 3);                                       // 1-3
        session.ComPort = in.ReadPortDigit();                   // 4
        session.BaudRate = in.ReadNumber();                     // 5
        in.SkipLine();                                          // 6
        std::string first = in.ReadText();                      // 7
        std::string last = in.ReadText();                       // 8
        session.UserName = (first + " " + last).substr(0, 255);
        in.SkipLine();                                          // 9
        session.AnsiEnabled = in.ReadText() == "1";             // 10
        session.SecurityLevel = Low16(in.ReadNumber());         // 11
        session.MinutesAllowed = Minutes(in.ReadNumber());      // 12
      },
      [&] { ReadFailure(session, console, "DORINFO1.DEF"); });
}

void ReadCallinfo(DoorSession& session, StartupConsole& console) {
  ReadTextDropFile(
      session, console,
      {"callinfo.bbs", "callinfo.bbs", "CALLINFO.BBS not found!", "CALLINFO.BBS!"},
      [&](TextReader& in) {
        session.UserName = in.ReadText();                       // 1
        bool known_code = true;
        switch (NumberOfText(in.ReadText())) {                  // 2: a speed code
          case 0: session.BaudRate = 2400; break;
          case 1: session.BaudRate = 300; break;
          case 2: session.BaudRate = 1200; break;
          case 3: session.BaudRate = 9600; break;
          case 4: session.BaudRate = 19200; break;
          case 5: session.BaudRate = 0; break;                  // local
          case 6: session.BaudRate = 38400; break;
          default: known_code = false; break;
        }
        in.SkipLine();                                          // 3
        session.SecurityLevel = Low16(in.ReadNumber());         // 4
        session.MinutesAllowed = Minutes(in.ReadNumber());      // 5
        session.AnsiEnabled = in.ReadText() == "COLOR";         // 6
        SkipLines(in, 22);                                      // 7-28
        session.ComPort = in.ReadPortDigit();                   // 29
        SkipLines(in, 5);                                       // 30-34
        session.NodeNumber = Low16(in.ReadNumber());            // 35
        // A code of a faster line than the table knows, on a real port, is
        // still a caller: reading it as local would leave the line unopened.
        if (!known_code && session.ComPort != 0) session.BaudRate = kUnknownRemoteSpeed;
      },
      [&] { ReadFailure(session, console, "CALLINFO.BBS!"); });
}

void ReadSfdoors(DoorSession& session, StartupConsole& console) {
  ReadTextDropFile(
      session, console, {"sfdoors.dat", "sfdoors.dat", "SFDOORS.DAT not found!", "SFDOORS.DAT!"},
      [&](TextReader& in) {
        in.SkipLine();                                          // 1
        session.UserName = in.ReadText();                       // 2
        SkipLines(in, 2);                                       // 3-4
        session.BaudRate = in.ReadNumber();                     // 5
        session.ComPort = Low16(in.ReadNumber());               // 6
        session.MinutesAllowed = Minutes(in.ReadNumber());      // 7
        SkipLines(in, 2);                                       // 8-9
        session.AnsiEnabled = in.ReadText() == "TRUE";          // 10
        session.SecurityLevel = Low16(in.ReadNumber());         // 11
        SkipLines(in, 12);                                      // 12-23
        session.NodeNumber = Low16(in.ReadNumber());            // 24
      },
      [&] { ReadFailure(session, console, "SFDOORS.DAT!"); });
}

void ReadChainTxt(DoorSession& session, StartupConsole& console) {
  ReadTextDropFile(
      session, console, {"CHAIN.TXT", "CHAIN.TXT", "CHAIN.TXT not found!", "CHAIN.TXT!"},
      [&](TextReader& in) {
        SkipLines(in, 2);                                       // 1-2
        session.UserName = in.ReadText();                       // 3
        SkipLines(in, 7);                                       // 4-10
        session.SecurityLevel = Low16(in.ReadNumber());         // 11
        SkipLines(in, 2);                                       // 12-13
        session.AnsiEnabled = in.ReadText() == "1";             // 14
        in.SkipLine();                                          // 15
        session.MinutesAllowed = Minutes(in.ReadNumber() / 60);  // 16: time left in seconds
        SkipLines(in, 3);                                       // 17-19
        session.BaudRate = in.ReadNumber();                     // 20
        session.ComPort = Low16(in.ReadNumber());               // 21
      },
      [&] { ReadFailure(session, console, "CHAIN.TXT!"); });
}

void ReadTribbsSys(DoorSession& session, StartupConsole& console) {
  ReadTextDropFile(
      session, console, {"tribbs.sys", "TRIBBS.SYS", "TRIBBS.SYS not found!", "TRIBBS.SYS!"},
      [&](TextReader& in) {
        in.SkipLine();                                          // 1
        session.UserName = in.ReadText();                       // 2
        in.SkipLine();                                          // 3
        session.SecurityLevel = Low16(in.ReadNumber());         // 4
        in.SkipLine();                                          // 5
        session.AnsiEnabled = in.ReadText() == "Y";             // 6
        session.MinutesAllowed = Minutes(in.ReadNumber());      // 7
        SkipLines(in, 3);                                       // 8-10
        session.NodeNumber = Low16(in.ReadNumber());            // 11
        session.ComPort = Low16(in.ReadNumber());               // 12
        session.BaudRate = in.ReadNumber();                     // 13
      },
      [&] { ReadFailure(session, console, "TRIBBS.SYS!"); });
}

namespace {

// The security level from the caller's USERS record (user record number
// counting from 1).
int16_t SecurityFromUsers(const DoorSession& session, StartupConsole& console,
                          int32_t user_record) {
  RecordFile file;
  if (file.Open(PathIn(session.DropFilePath, "users"), kUsersRecordSize) != 0) {
    OpenFailure(session, console, "USERS!");
  }
  std::vector<uint8_t> user;
  int read = user_record >= 1 ? file.Read(user_record - 1, user) : 100;
  file.Close();
  if (read != 0) ReadFailure(session, console, "USERS!");
  return user[107];
}

// The security level from PCBoard's per-call USERS.SYS, which holds only
// the caller's record behind its header.
int16_t SecurityFromUsersSys(const DoorSession& session, StartupConsole& console) {
  RecordFile file;
  if (file.Open(PathIn(session.DropFilePath, "USERS.SYS"),
                kUsersSysHeaderSize + kUsersSysRecordSize) != 0) {
    OpenFailure(session, console, "USERS!");
  }
  std::vector<uint8_t> bytes;
  int read = file.Read(0, bytes);
  file.Close();
  if (read != 0) ReadFailure(session, console, "USERS!");
  return Le16(bytes, kUsersSysHeaderSize + 105);
}

// The connect speed of a PCBOARD.SYS record. Offset 18 holds it, or the
// word Local; writers that run over the network put the connection type
// there ("Telne"), and then the port speed at offset 13 stands in, or the
// fixed port rate when that is no number either. Without a COM port
// digit from 1 to 9 the session is local.
int32_t PcboardSpeed(const std::vector<uint8_t>& pcb) {
  std::string connect = StripChar('B', ' ', Field(pcb, 18, 5));
  if (std::optional<int32_t> speed = WholeNumber(connect)) return *speed;
  bool on_a_port = pcb[125] >= '1' && pcb[125] <= '9';
  if (connect == "Local" || !on_a_port) return 0;
  std::optional<int32_t> port_speed = WholeNumber(StripChar('B', ' ', Field(pcb, 13, 5)));
  return port_speed && *port_speed > 0 ? *port_speed : kUnknownRemoteSpeed;
}

}  // namespace

void ReadPcboardSys(DoorSession& session, StartupConsole& console) {
  TestPresent(session, console, "pcboard.sys", "PCBOARD.SYS not found!");
  // Without a USERS file, a USERS.SYS written for this call will do.
  bool users_sys = !OpensForReadWrite(PathIn(session.DropFilePath, "USERS")) &&
                   OpensForReadWrite(PathIn(session.DropFilePath, "USERS.SYS"));
  if (!users_sys) TestPresent(session, console, "USERS", "USERS not found!");

  std::vector<uint8_t> pcb;
  {
    RecordFile file;
    if (file.Open(PathIn(session.DropFilePath, "pcboard.sys"), kPcboardRecordSize) != 0) {
      OpenFailure(session, console, "PCBOARD.SYS!");
    }
    int read = file.Read(0, pcb);
    file.Close();
    if (read != 0) ReadFailure(session, console, "PCBOARD.SYS!");
  }
  int16_t security =
      users_sys ? SecurityFromUsersSys(session, console)
                : SecurityFromUsers(session, console, static_cast<uint16_t>(Le16(pcb, 23)));

  session.ComPort = static_cast<int16_t>(pcb[125] - '0');
  session.NodeNumber = pcb[111];
  session.BaudRate = PcboardSpeed(pcb);
  session.UserName = StripChar('B', ' ', Field(pcb, 84, 25));
  session.AnsiEnabled = pcb[11] == 'Y';
  session.SecurityLevel = security;
  session.MinutesAllowed = Minutes(Le16(pcb, 109));
}

void ReadDoor32Sys(DoorSession& session, StartupConsole& console) {
  int32_t comm_type = 0;
  int32_t handle = 0;
  int32_t speed = 0;
  ReadTextDropFile(
      session, console, {"door32.sys", "door32.sys", "DOOR32.SYS not found!", "DOOR32.SYS!"},
      [&](TextReader& in) {
        comm_type = in.ReadNumber();                            // 1: 0 local, 1 serial, 2 telnet
        handle = in.ReadNumber();                               // 2: COM port or socket
        speed = in.ReadNumber();                                // 3
        SkipLines(in, 2);                                       // 4-5: BBS name, user record
        std::string real_name = in.ReadText();                  // 6
        std::string handle_name = in.ReadText();                // 7
        session.UserName = real_name.empty() ? handle_name : real_name;
        session.SecurityLevel = Low16(in.ReadNumber());         // 8
        session.MinutesAllowed = Minutes(in.ReadNumber());      // 9
        session.AnsiEnabled = in.ReadNumber() >= 1;             // 10: ANSI, AVATAR, RIP, MAX
        session.NodeNumber = Low16(in.ReadNumber());            // 11
      },
      [&] { ReadFailure(session, console, "DOOR32.SYS!"); });

  std::string mark(1, kMessageMark);
  switch (comm_type) {
    case 0:
      session.BaudRate = 0;
      session.ComPort = 0;
      break;
    case 1:
      session.ComPort = Low16(handle);
      session.BaudRate = speed > 0 ? speed : kUnknownRemoteSpeed;
      break;
    case 2: {
      std::string why;
      if (!IsConnectedStreamSocket(handle, &why)) {
        StartupFailure(console, mark + " ERROR: DOOR32.SYS socket handle " + IntToText(handle) +
                                    " is " + why + "!");
      }
      session.SocketHandle = handle;
      session.ComPort = 0;
      session.BaudRate = speed > 0 ? speed : kUnknownRemoteSpeed;
      break;
    }
    default:
      StartupFailure(console, mark + " ERROR: DOOR32.SYS comm type " + IntToText(comm_type) +
                                  " is not 0, 1 or 2!");
  }
}

}  // namespace vek
