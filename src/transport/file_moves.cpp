/*
 * Copies files and clears directory trees. The three tree routines share one course: trailing
 * slashes come off, an empty path or a directory holding the working directory is refused, and a
 * recursive walk deletes the entries. They differ in whether the subdirectories, and then the top
 * directory, go too.
 */
#include "transport/file_moves.h"

#include <vector>

#include "platform/files/files.h"
#include "platform/guards/work_dirs.h"

namespace vek {
namespace {

constexpr int kCopyFailed = 1;
constexpr int kDiskFull = 98;

// A lone "/" stays, since stripping it would turn the root into an empty path.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Deletes the entries of `dir`; subdirectories are emptied the same way and
// removed when `remove_dirs`. Symbolic links are deleted, never followed.
bool DeleteEntries(const std::string& dir, bool remove_dirs) {
  // The listing is complete before the first deletion. A failure does not stop the walk: the other
  // entries are still tried and the result is false.
  std::vector<DirectoryEntry> entries;
  if (!ListEntries(dir, entries)) return false;
  bool ok = true;
  for (const DirectoryEntry& entry : entries) {
    std::string path = JoinPath(dir, entry.name);
    if (entry.kind == EntryKind::kNone) {
      ok = false;
    } else if (entry.kind == EntryKind::kDirectory) {
      // The call stands before `&& ok` so that an earlier failure does not skip this subdirectory.
      ok = DeleteEntries(path, remove_dirs) && ok;
      if (remove_dirs && RemoveEmptyDirectory(path) != 0) ok = false;
    } else if (RemoveFile(path) != 0) {
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int CopyFile(const std::string& source, const std::string& target,
             const std::function<void(size_t)>& on_piece) {
  CopyResult result = CopyInPieces(source, target, kCopyPieceSize, on_piece);
  switch (result.end) {
    case CopyEnd::kCopied:
      return 0;
    case CopyEnd::kNoSource:
      return result.lookup_error;
    case CopyEnd::kDiskFull:
      return kDiskFull;
    case CopyEnd::kSameFile:
    case CopyEnd::kFailed:
      break;
  }
  return kCopyFailed;
}

bool DirectoryExists(const std::string& path) { return !path.empty() && IsDirectory(path); }

void DeleteIfExists(const std::string& path) {
  EntryKind kind = EntryKindOf(path);
  // A directory under that name is left alone, and a failed deletion is not reported.
  if (kind != EntryKind::kNone && kind != EntryKind::kDirectory) RemoveFile(path);
}

bool HoldsProgramDirectory(const std::string& dir) {
  return DirectoryHolds(dir, WorkingDirectory());
}

bool DeleteTree(const std::string& dir) {
  std::string path = WithoutTrailingSlash(dir);
  // The guard must come before the walk, which deletes as it goes.
  if (path.empty() || HoldsProgramDirectory(path) || !DeleteEntries(path, true)) return false;
  return RemoveEmptyDirectory(path) == 0;
}

bool DeleteFilesInTree(const std::string& dir) {
  std::string path = WithoutTrailingSlash(dir);
  return !path.empty() && !HoldsProgramDirectory(path) && DeleteEntries(path, false);
}

bool EmptyDirectory(const std::string& dir) {
  std::string path = WithoutTrailingSlash(dir);
  return !path.empty() && !HoldsProgramDirectory(path) && DeleteEntries(path, true);
}

}  // namespace vek
