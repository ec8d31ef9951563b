#include "transport/programs.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/files/ascii_case.h"
#include "platform/process/child_process.h"
#include "platform/files/file_identity.h"
#include "platform/files/files.h"
#include "platform/files/file_io.h"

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

// The entry of `dir` for each of `names` ("" where there is none): the
// exact spelling first, else the first match without regard to letter case
// in byte order, all from one reading of the directory.
std::vector<std::string> EntriesNamed(const std::string& dir,
                                      const std::vector<std::string>& names) {
  std::vector<std::string> entries(names.size());
  const std::string stem = names.front().substr(0, names.front().find('.'));
  if (stem.find_first_of("*?") != std::string::npos) {  // no pattern to list by
    for (size_t i = 0; i < names.size(); ++i)
      entries[i] = BaseNameOf(FindFileNoCase(dir, names[i]));
    return entries;
  }
  for (const std::string& entry : MatchingNames(dir, stem + "*")) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (entries[i] == names[i] || UpperCase(entry) != UpperCase(names[i])) continue;
      if (entries[i].empty() || entry == names[i]) entries[i] = entry;
    }
  }
  return entries;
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

std::string PackerPathList(std::string_view path_list) {
  static const std::string private_dir = [] {
    const std::string bin = ExecutableDirectory();
    if (bin.empty()) return std::string();
    const std::string prefix = DirectoryOf(bin);
    const std::string dir = (prefix == "/" ? "" : prefix) + "/lib/vekoil";
    return IsDirectory(dir) ? dir : std::string();
  }();
  if (private_dir.empty()) return std::string(path_list);
  return path_list.empty() ? private_dir : private_dir + ":" + std::string(path_list);
}

ProgramSearch ProgramSearchFor(std::string_view name, const std::string& current_dir,
                               std::string_view path_list) {
  ProgramSearch search;
  std::string base(name);
  std::vector<std::string> dirs;
  size_t slash = base.find_last_of('/');
  if (slash != std::string::npos) {  // a name with a directory is looked for there only
    dirs.push_back(slash == 0 ? "/" : base.substr(0, slash));
    base = base.substr(slash + 1);
  } else {
    dirs = SearchDirs(current_dir, path_list);
  }
  if (base.find('.') != std::string::npos) {
    search.names = {base};
  } else {
    search.names = {base + ".BAT", base + ".COM", base + ".EXE", base};
  }
  // One directory under two names (/bin and /usr/bin, a PATH entry given
  // twice) is searched once, where it first comes.
  std::vector<FileIdentity> seen;
  for (std::string& dir : dirs) {
    std::optional<FileIdentity> id = IdentityOf(dir);
    if (id && std::find(seen.begin(), seen.end(), *id) != seen.end()) continue;
    if (!id && std::find(search.dirs.begin(), search.dirs.end(), dir) != search.dirs.end())
      continue;
    if (id) seen.push_back(*id);
    search.dirs.push_back(std::move(dir));
  }
  return search;
}

std::string FindProgram(std::string_view name, const std::string& current_dir,
                        std::string_view path_list) {
  const ProgramSearch search = ProgramSearchFor(name, current_dir, path_list);
  // found[d][n]: the entry of directory d for name n, each directory read once.
  std::vector<std::vector<std::string>> found;
  for (const std::string& dir : search.dirs) found.push_back(EntriesNamed(dir, search.names));
  for (size_t n = 0; n < search.names.size(); ++n) {
    for (size_t d = 0; d < search.dirs.size(); ++d) {
      if (found[d][n].empty()) continue;
      std::string path = JoinPath(search.dirs[d], found[d][n]);
      if (Runnable(path)) return path;
    }
  }
  return {};
}

std::string ProgramSearch::Text() const {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  text += " (any letter case) in ";
  for (size_t i = 0; i < dirs.size(); ++i) {
    if (i > 0) text += ", ";
    text += dirs[i];
  }
  return text;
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

std::string LocateProgram(std::string_view name) {
  // Looked up once per run: a night runs the packers once per archive.
  static std::map<std::string, std::string> found;
  const std::string cwd = WorkingDirectory();
  const std::string path_list = PackerPathList(EnvOrEmpty("PATH"));
  std::string key = std::string(name) + '\0' + cwd + '\0' + path_list;
  auto at = found.find(key);
  if (at != found.end() && Runnable(at->second)) return at->second;
  std::string program = FindProgram(name, cwd, path_list);
  if (program.empty()) {
    found.erase(key);
  } else {
    found[key] = program;
  }
  return program;
}

std::string ProgramSearchText(std::string_view name) {
  return ProgramSearchFor(name, WorkingDirectory(), PackerPathList(EnvOrEmpty("PATH"))).Text();
}

int RunProgram(std::string_view name, const std::vector<std::string>& params,
               const std::function<void(std::string_view)>& on_output) {
  std::string program = LocateProgram(name);
  if (program.empty()) return kProgramNotFound;
  const std::string comspec =
      HasExtension(program, ".BAT") ? Interpreter(EnvOrEmpty("COMSPEC")) : std::string();
  ChildResult result = RunChild(ProgramArgv(program, params, comspec), on_output);
  if (!result.started) {
    int code = DosErrorFromErrno(result.error);
    return code != 0 ? code : kProgramNotFound;
  }
  return result.exit_code;
}

}  // namespace vek
