// PKUNZIP for the league utility: "PKUNZIP -o <archive> <directory>" unpacks
// the archive's files into the directory with Info-ZIP's unzip, replacing
// files of the same name. Like PKUNZIP without -d it keeps no folders: every
// file lands in the directory itself. An archive that names a file outside
// the directory ("../x", "/tmp/x", "C:\x") is refused whole, and only plain
// files are moved in (never links), so nothing is written anywhere else.
// An archive with more than 64 entries, an entry larger than 1 MB or more
// than 10 MB in all is refused unread, and no file unpacked may grow past
// 1 MB whatever the archive states. Exit code 0 on success, non-zero on
// failure.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "apps/program_help.h"
#include "platform/files/files.h"
#include "platform/guards/work_dirs.h"
#include "platform/process/child_process.h"
#include "text/format.h"
#include "transport/file_moves.h"
#include "transport/programs.h"
#include "transport/zip_listing.h"

namespace {

constexpr int kUsage = 10;       // unzip's "invalid options"
constexpr int kUnsafe = 3;       // unzip's "a severe error in the archive"
constexpr int kNoDirectory = 9;  // unzip's "archive not found" family
constexpr int kNoUnzip = 127;

void Print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// True when an archive entry's name points outside the target directory:
// an absolute path, a drive, or a ".." component (either separator).
bool LeavesDirectory(std::string_view name) {
  if (name.empty()) return false;
  if (name.front() == '/' || name.front() == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  size_t start = 0;
  for (;;) {
    size_t end = name.find_first_of("/\\", start);
    if (name.substr(start, end - start) == "..") return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

struct Run {
  int code = 0;
  std::string output;
};

Run RunCaptured(const std::vector<std::string>& argv) {
  Run run;
  vek::ChildResult result = vek::RunChild(argv, [&](std::string_view text) { run.output += text; });
  run.code = result.started ? result.exit_code : kNoUnzip;
  return run;
}

// unzip's output with the link's name replaced by the archive's own.
std::string Named(std::string text, const std::string& link, const std::string& shown) {
  for (size_t at = text.find(link); at != std::string::npos;
       at = text.find(link, at + shown.size()))
    text.replace(at, link.size(), shown);
  return text;
}

// Checks the names stored in the archive (`archive` names it for unzip,
// `shown` for the sysop) and unpacks it into `staging`, folders dropped.
// 0, or the code of the failure.
int Unpack(const std::string& unzip, const std::string& shown, const std::string& archive,
           const std::string& staging) {
  // Bounds first, from the archive's own listing: nothing is unpacked from
  // an archive far larger than any the league sends.
  const std::string out_of_bounds = vek::ArchiveFileOutOfBounds(archive);
  if (!out_of_bounds.empty()) {
    Print("PKUNZIP: " + shown + " is refused: " + out_of_bounds + "\n");
    return kUnsafe;
  }
  // The names as stored, before unzip's own clean-up of them.
  Run list = RunCaptured({unzip, "-Z1", archive});
  if (list.code != 0) {
    Print(Named(list.output, archive, shown));
    return list.code;
  }
  size_t start = 0;
  while (start < list.output.size()) {
    size_t end = list.output.find('\n', start);
    std::string_view name = std::string_view(list.output).substr(start, end - start);
    if (LeavesDirectory(name)) {
      Print("PKUNZIP: " + shown + " holds \"" + std::string(name) +
            "\", a path outside the target directory: nothing unpacked\n");
      return kUnsafe;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // An empty password: an encrypted archive fails instead of asking at the
  // terminal.
  Run unpack = RunCaptured({unzip, "-qq", "-o", "-j", "-P", "", archive, "-d", staging});
  Print(Named(unpack.output, archive, shown));
  if (unpack.code != 0)
    Print("PKUNZIP: unzip failed on " + shown + " (code " + std::to_string(unpack.code) + ")\n");
  return unpack.code;
}

}  // namespace

int main(int argc, char** argv) {
  if (vek::AnswerHelpOrVersion(argc, argv, "PKUNZIP", vek::kPkunzipHelp)) return 0;
  if (argc != 4 || vek::UpperCase(argv[1]) != "-O") {
    std::fprintf(stderr, "Usage: PKUNZIP -o <archive> <directory>\n");
    return kUsage;
  }
  std::string dir = argv[3];
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (!vek::DirectoryExists(dir)) {
    Print("PKUNZIP: directory " + dir + " does not exist\n");
    return kNoDirectory;
  }
  // Sizes an archive states may be false: no file unzip writes may grow
  // past the bound on an entry.
  vek::LimitWrittenFileSize(static_cast<int64_t>(vek::kMaxArchiveEntrySize));
  const char* path_env = std::getenv("PATH");
  const std::string unzip = vek::FindOnPath("unzip", path_env ? path_env : "");
  if (unzip.empty()) {
    Print("PKUNZIP: unzip (Info-ZIP) is not installed\n");
    return kNoUnzip;
  }

  // unzip takes its archive argument for a pattern ("*", "?", "[...]" match
  // other archives, and "X" also opens "X.zip"): it is given a link of a
  // fixed name to the archive instead, in a private folder inside the
  // target, whose "files" folder takes the unpacked files.
  std::string work;
  // The folder's name carries this process's id, so that one a killed run
  // left can be told from one in use.
  if (vek::MakeUniqueDirectory(dir + "/.pkunzip-" + std::to_string(vek::CurrentProcessId()) + "-",
                               work) != 0) {
    Print("PKUNZIP: cannot create a folder in " + dir + "\n");
    return kNoDirectory;
  }
  const std::string link = work + "/archive.zip";
  const std::string staging = work + "/files";
  const std::string real = vek::RealPathOf(argv[2]);
  bool linked = !real.empty() && vek::MakeSymbolicLink(real, link) == 0 &&
                vek::MakeDirectory(staging, 0700) == 0;
  int code = linked ? Unpack(unzip, argv[2], link, staging) : kNoDirectory;
  if (!linked) Print("PKUNZIP: cannot open " + std::string(argv[2]) + "\n");
  if (code == 0) {
    for (const std::string& name : vek::MatchingNames(staging, "*")) {
      std::string from = staging + "/" + name;
      if (vek::EntryKindOf(from) != vek::EntryKind::kFile) {
        Print("  Skipping: " + name + " (not a plain file)\n");
        continue;
      }
      if (vek::RenameFile(from, dir + "/" + name) != 0) {
        Print("PKUNZIP: cannot write " + dir + "/" + name + "\n");
        code = kUnsafe;
        break;
      }
      Print("  Inflating: " + name + "\n");
    }
  }
  vek::DeleteTree(work);
  return code;
}
