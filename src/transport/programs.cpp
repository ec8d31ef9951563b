#include "transport/programs.h"

#include <cstdlib>

#include "platform/ascii_case.h"
#include "platform/child_process.h"
#include "platform/files.h"

namespace vek {
namespace {

bool HasExtension(std::string_view path, std::string_view ext) {
  return path.size() >= ext.size() && UpperCase(path.substr(path.size() - ext.size())) == ext;
}

// A file that can be run: a batch file need only be readable (the shell
// reads it); anything else must be executable.
bool Runnable(const std::string& path) {
  return HasExtension(path, ".BAT") ? IsRegularFile(path) : IsExecutableFile(path);
}

std::vector<std::string> SearchDirs(const std::string& current_dir, std::string_view path_list) {
  std::vector<std::string> dirs{current_dir.empty() ? "." : current_dir};
  while (!path_list.empty()) {
    size_t colon = path_list.find(':');
    std::string_view dir = path_list.substr(0, colon);
    if (!dir.empty()) dirs.emplace_back(dir);
    if (colon == std::string_view::npos) break;
    path_list.remove_prefix(colon + 1);
  }
  return dirs;
}

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The interpreter named by COMSPEC: a path as it stands, a bare name along PATH.
std::string Interpreter(const std::string& comspec) {
  if (comspec.empty() || comspec.find('/') != std::string::npos) return comspec;
  std::string path = FindOnPath(comspec, EnvOrEmpty("PATH"));
  return path.empty() ? comspec : path;
}

}  // namespace

std::string FindOnPath(std::string_view name, std::string_view path_list) {
  std::vector<std::string> dirs = SearchDirs({}, path_list);
  for (size_t i = 1; i < dirs.size(); ++i) {  // dirs[0] is the current directory
    std::string path = dirs[i] + "/" + std::string(name);
    if (IsExecutableFile(path)) return path;
  }
  return {};
}

std::string FindProgram(std::string_view name, const std::string& current_dir,
                        std::string_view path_list) {
  std::string base(name);
  std::vector<std::string> dirs;
  size_t slash = base.find_last_of('/');
  if (slash != std::string::npos) {  // a name with a directory is looked for there only
    dirs.push_back(slash == 0 ? "/" : base.substr(0, slash));
    base = base.substr(slash + 1);
  } else {
    dirs = SearchDirs(current_dir, path_list);
  }
  std::vector<std::string> names;
  if (base.find('.') != std::string::npos) {
    names = {base};
  } else {
    names = {base + ".BAT", base + ".COM", base + ".EXE", base};
  }
  for (const std::string& candidate : names) {
    for (const std::string& dir : dirs) {
      std::string path = FindFileNoCase(dir, candidate);
      if (!path.empty() && Runnable(path)) return path;
    }
  }
  return {};
}

std::vector<std::string> ProgramArgv(const std::string& program,
                                     const std::vector<std::string>& params,
                                     const std::string& comspec) {
  std::vector<std::string> argv;
  if (HasExtension(program, ".BAT")) {
    if (comspec.empty()) {
      argv = {"/bin/sh", program};
    } else {
      argv = {comspec, "/C", program};
    }
  } else {
    argv = {program};
  }
  argv.insert(argv.end(), params.begin(), params.end());
  return argv;
}

int RunProgram(std::string_view name, const std::vector<std::string>& params,
               const std::function<void(std::string_view)>& on_output) {
  std::string program = FindProgram(name, WorkingDirectory(), EnvOrEmpty("PATH"));
  if (program.empty()) return kProgramNotFound;
  ChildResult result =
      RunChild(ProgramArgv(program, params, Interpreter(EnvOrEmpty("COMSPEC"))), on_output);
  if (!result.started) {
    int code = DosErrorFromErrno(result.error);
    return code != 0 ? code : kProgramNotFound;
  }
  return result.exit_code;
}

}  // namespace vek
