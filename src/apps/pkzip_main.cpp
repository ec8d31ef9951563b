// PKZIP for the league utility: "PKZIP <archive> <files pattern>" packs the
// files matching the DOS pattern (letter case ignored, "*.*" takes every
// file; symbolic links are passed over) into the archive with Info-ZIP's zip,
// storing file names only.
// Exit code 0 on success; zip's own code, or 12 when nothing matches.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/program_help.h"
#include "platform/files/files.h"
#include "platform/guards/work_dirs.h"
#include "platform/process/child_process.h"
#include "transport/file_moves.h"
#include "transport/programs.h"

namespace {

constexpr int kUsage = 16;        // zip's "invalid command arguments"
constexpr int kNothingToDo = 12;  // zip's "nothing to do"
constexpr int kNoZip = 127;

// A path that no program takes for an option.
std::string NotAnOption(const std::string& path) {
  return path.starts_with("-") ? "./" + path : path;
}

}  // namespace

int main(int argc, char** argv) {
  if (vek::AnswerHelpOrVersion(argc, argv, "PKZIP", vek::kPkzipHelp)) return 0;
  if (argc != 3) {
    std::fprintf(stderr, "Usage: PKZIP <archive> <files pattern>\n");
    return kUsage;
  }
  const std::string archive = argv[1];
  const std::string pattern = argv[2];
  size_t slash = pattern.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
  const std::string names = slash == std::string::npos ? pattern : pattern.substr(slash + 1);

  std::vector<std::string> files;
  for (const std::string& name : vek::MatchingNames(dir, names)) {
    std::string path = (dir.empty() ? "./" : dir) + name;
    // A symbolic link is no file of the directory's own: what it points to
    // is never packed.
    if (vek::EntryKindOf(path) == vek::EntryKind::kFile) files.push_back(NotAnOption(path));
  }
  if (files.empty()) {
    std::printf("PKZIP: no files match %s\n", pattern.c_str());
    return kNothingToDo;
  }
  const char* path_env = std::getenv("PATH");
  std::string zip = vek::FindOnPath("zip", path_env ? path_env : "");
  if (zip.empty()) {
    std::printf("PKZIP: zip (Info-ZIP) is not installed\n");
    return kNoZip;
  }
  // zip builds the new archive in a temporary file: it goes into a folder
  // beside the archive whose name carries this process's id, so the league
  // utility can remove what a killed run left there.
  const std::string archive_dir = vek::DirectoryOf(archive);
  std::string temp_dir;
  if (vek::MakeUniqueDirectory(
          vek::JoinPath(archive_dir, ".pkzip-" + std::to_string(vek::CurrentProcessId()) + "-"),
          temp_dir) != 0) {
    std::printf("PKZIP: cannot create a folder beside %s\n", archive.c_str());
    return kNoZip;
  }
  // -j: names only, no folders; -nw: the names are taken literally.
  std::vector<std::string> args{zip, "-j", "-nw", "-b", temp_dir, NotAnOption(archive)};
  args.insert(args.end(), files.begin(), files.end());
  vek::ChildResult result = vek::RunChild(
      args, [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); });
  std::fflush(stdout);
  vek::DeleteTree(temp_dir);
  if (!result.started) return kNoZip;
  return result.exit_code;
}
