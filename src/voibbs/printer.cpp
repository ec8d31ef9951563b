#include "voibbs/printer.h"

#include <cstdlib>
#include <vector>

#include "platform/process/child_process.h"
#include "platform/files/files.h"
#include "transport/programs.h"

namespace vek {
namespace {

// The program's path in a directory of the PATH; empty when none has it.
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  return FindOnPath(name, path != nullptr ? path : "");
}

// The program's output when it ran and ended with 0; empty otherwise.
bool Capture(const std::vector<std::string>& argv, std::string& out) {
  out.clear();
  const ChildResult result = RunChild(argv, [&](std::string_view bytes) { out += bytes; });
  return result.started && result.exit_code == 0;
}

}  // namespace

std::string ReadyPrinter() {
  const std::string lp = FindProgram("lp");
  const std::string lpstat = FindProgram("lpstat");
  if (lp.empty() || lpstat.empty()) return {};
  std::string out;
  if (!Capture({lpstat, "-d"}, out)) return {};
  // "system default destination: NAME"
  const std::string_view marker = "destination: ";
  const size_t at = out.find(marker);
  if (at == std::string::npos) return {};
  std::string name = out.substr(at + marker.size());
  name = name.substr(0, name.find_first_of(" \r\n"));
  if (name.empty()) return {};
  if (!Capture({lpstat, "-a", name}, out)) return {};
  // "NAME accepting requests since ..." or "NAME not accepting requests ..."
  return out.rfind(name + " accepting requests", 0) == 0 ? name : std::string();
}

bool PrintText(const std::string& destination, std::string_view text) {
  const std::string lp = FindProgram("lp");
  if (lp.empty()) return false;
  const char* tmpdir = std::getenv("TMPDIR");
  std::string temp;
  if (WriteUniqueFile(JoinPath(tmpdir && *tmpdir ? tmpdir : "/tmp", "voibbs-print-"), text, temp) != 0)
    return false;
  std::string out;
  const bool ok = Capture({lp, "-d", destination, "--", temp}, out);
  RemoveFile(temp);
  return ok;
}

}  // namespace vek
