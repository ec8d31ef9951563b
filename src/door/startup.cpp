#include "door/startup.h"

#include <string>

#include "door/drop_files.h"
#include "platform/process/program_end.h"
#include "text/format.h"
#include "text/text_reader.h"

namespace vek {
namespace {

std::string Message(std::string_view text) { return std::string(1, kMessageMark) + std::string(text); }

// Reads lines 1-5 of the configuration file into the session; returns the
// BBS type (line 1).
std::string ReadStartupConfig(const std::string& name, DoorSession& session,
                              StartupConsole& console) {
  std::string bytes;
  TextLoad load = LoadTextFile(name, bytes);
  if (load == TextLoad::kOpenFailed) {
    StartupFailure(console, Message(" ERROR: Unable to open file '" + name + "'!"));
  }
  TextReader in(bytes);
  std::string bbs_type = in.ReadText();  // 1
  session.DropFilePath = in.ReadText();  // 2
  session.BbsName = in.ReadText();       // 3
  in.SkipLine();                         // 4: the sysop's name, unused
  session.LockedBaud = in.ReadNumber();  // 5, the rest of the line skipped
  if (load == TextLoad::kReadFailed || in.Failed()) {
    StartupFailure(console, Message(" Error in configuration file '" + name + "'!"));
  }
  return bbs_type;
}

void LocalLogon(DoorSession& session, StartupConsole& console) {
  console.write_line(Message(" Local Logon"));
  do {
    console.write(Message(" Please enter your name: "));
    std::optional<std::string> name = console.read_line();
    if (!name) EndProgram(0);  // the keyboard is gone: nobody can answer
    session.UserName = name->substr(0, 255);
  } while (session.UserName.empty());
  session.MinutesAllowed = kLocalLogonMinutes;
}

// Each BBS type's reader and the drop file it reads.
struct DropFileType {
  std::string_view type;
  DropFileReader reader;
  std::string_view file;
};

constexpr DropFileType kTypes[] = {
    {"GAP", ReadDoorSys, "DOOR.SYS"},        {"PCB", ReadPcboardSys, "PCBOARD.SYS"},
    {"SF", ReadSfdoors, "SFDOORS.DAT"},      {"RBBS", ReadDorinfo, "DORINFO1.DEF"},
    {"WC", ReadCallinfo, "CALLINFO.BBS"},    {"TRIBBS", ReadTribbsSys, "TRIBBS.SYS"},
    {"WWIV", ReadChainTxt, "CHAIN.TXT"},     {"D32", ReadDoor32Sys, "DOOR32.SYS"},
};

const DropFileType* TypeOf(std::string_view bbs_type) {
  for (const DropFileType& entry : kTypes) {
    if (entry.type == bbs_type) return &entry;
  }
  return nullptr;
}

}  // namespace

DropFileReader DropFileReaderFor(std::string_view bbs_type) {
  const DropFileType* entry = TypeOf(bbs_type);
  return entry ? entry->reader : nullptr;
}

StartupResult DoorStartup(const std::vector<std::string>& params, DoorSession& session,
                          StartupConsole& console, Clock& clock) {
  StartupResult result;
  // No multitasker needs idle calls here: the operating system schedules.
  session.Multitasker = 0;

  if (params.empty()) {
    StartupFailure(console, Message(" ERROR: Config file name not specified on command line!"));
  }
  std::string bbs_type = ReadStartupConfig(params[0], session, console);

  if (params.size() >= 2 && UpperCase(params[1]) == "/L") {
    result.local_logon = true;
    LocalLogon(session, console);
  } else {
    // Only a separator is appended: on Linux that is "/", and a DOS-style
    // path that already ends in a backslash is kept as it is. An empty line
    // therefore becomes "/", the root directory, as it did on DOS.
    const std::string& dir = session.DropFilePath;
    if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) session.DropFilePath += '/';

    std::string type = UpperCase(bbs_type);
    const DropFileType* drop_file = TypeOf(type);
    if (drop_file == nullptr) {
      StartupFailure(console, Message(" Error in configuration--invalid BBS type '" + type + "'!"));
    }
    drop_file->reader(session, console);
    // An empty or garbage drop file gives no caller: there is nobody to play
    // for, and an empty name must not become a player record.
    if (StripChar('B', ' ', session.UserName).empty()) {
      StartupFailure(console, Message(" ERROR: " + UpperCase(session.DropFilePath) +
                                      std::string(drop_file->file) + " has no caller name!"));
    }
    if (session.LockedBaud != 0) {
      console.write_line(Message(" Serial port locked at: " + IntToText(session.LockedBaud)));
    }
  }

  size_t space = session.UserName.find(' ');
  session.FirstName = space == std::string::npos ? session.UserName : session.UserName.substr(0, space);

  if (params.size() >= 2) {
    session.IrqOverride = NumberOfText(params[1]);
    if (session.IrqOverride < 0 || session.IrqOverride > 15) {
      StartupFailure(console, Message(" ERROR: Invalid Nonstandard IRQ!"));
    }
  }

  DateTime now = clock.Now();
  session.SessionStart = SessionTime{now.hour, now.minute, now.second};
  return result;
}

}  // namespace vek
