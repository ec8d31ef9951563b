// The seven drop-file readers on any bytes: the first byte picks the format,
// the rest is the file (for PCBoard: PCBOARD.SYS, then the USERS file after
// the first 128 bytes). A reader either fills the session or ends the
// program with its failure line; nothing else may happen.
#include <array>

#include "door/drop_files.h"
#include "door/startup.h"
#include "fuzz_support.h"
#include "platform/process/program_end.h"

namespace {

using vek::DoorSession;
using vek::StartupConsole;

struct Format {
  const char* file;
  void (*reader)(DoorSession&, StartupConsole&);
};

constexpr std::array<Format, 7> kFormats = {{
    {"DOOR.SYS", vek::ReadDoorSys},
    {"DORINFO1.DEF", vek::ReadDorinfo},
    {"CALLINFO.BBS", vek::ReadCallinfo},
    {"SFDOORS.DAT", vek::ReadSfdoors},
    {"CHAIN.TXT", vek::ReadChainTxt},
    {"TRIBBS.SYS", vek::ReadTribbsSys},
    {"PCBOARD.SYS", vek::ReadPcboardSys},
}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Format& format = kFormats[data[0] % kFormats.size()];
  std::string_view body = vek::fuzz::AsText(data + 1, size - 1);
  for (const auto& f : kFormats) std::remove((vek::fuzz::ScratchDir() + f.file).c_str());
  if (format.reader == vek::ReadPcboardSys) {
    size_t cut = std::min<size_t>(body.size(), vek::kPcboardRecordSize);
    vek::fuzz::WriteScratch("PCBOARD.SYS", body.substr(0, cut));
    vek::fuzz::WriteScratch("USERS", body.substr(cut));
  } else {
    vek::fuzz::WriteScratch(format.file, body);
  }

  DoorSession session;
  session.DropFilePath = vek::fuzz::ScratchDir();
  std::string written;
  StartupConsole console{[&](std::string_view t) { written += t; },
                         [&](std::string_view t) { written += t; },
                         [] { return std::optional<std::string>{}; }};
  try {
    format.reader(session, console);
    vek::fuzz::Require(session.UserName.size() <= 255, "a caller name fits its text");
    vek::fuzz::Require(written.empty(), "a reader that returns wrote nothing");
  } catch (const vek::ProgramEnd& end) {
    vek::fuzz::Require(end.Code() == 0 && !end.IsRuntimeError(), "a failure ends with code 0");
    vek::fuzz::Require(!written.empty(), "a failure writes its line");
  }
  return 0;
}
