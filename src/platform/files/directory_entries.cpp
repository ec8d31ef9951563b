/*
 * Wraps single POSIX calls on directory entries and turns their errno into a DOS error number
 * where a number is returned. ListEntries gathers and sorts the names first, then has EntryKindOf
 * look at each one. Nothing is locked between calls, so another process may change an entry in the
 * meantime.
 */
#include "platform/files/directory_entries.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/files/file_io.h"

namespace vek {
namespace {

// The writing flag makes EIO come out as 101, not 100.
int ChangeResult(int rc) { return rc == 0 ? 0 : DosErrorFromErrno(errno, true); }

}  // namespace

EntryKind EntryKindOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return EntryKind::kNone;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

bool ListEntries(const std::string& dir, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") entries.push_back({std::move(name), EntryKind::kNone});
  }
  closedir(d);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  // An entry removed since it was read stays in the list as kNone.
  for (DirectoryEntry& entry : entries) entry.kind = EntryKindOf(JoinPath(dir, entry.name));
  return true;
}

bool IsExecutableFile(const std::string& path) {
  // The regular-file test rules out directories, where X_OK means permission to search.
  return IsRegularFile(path) && access(path.c_str(), X_OK) == 0;
}

int RemoveFile(const std::string& path) { return ChangeResult(unlink(path.c_str())); }

int RemoveEmptyDirectory(const std::string& path) { return ChangeResult(rmdir(path.c_str())); }

int RenameFile(const std::string& from, const std::string& to) {
  return ChangeResult(rename(from.c_str(), to.c_str()));
}

int LinkNewName(const std::string& existing, const std::string& name, bool& name_taken) {
  name_taken = false;
  if (link(existing.c_str(), name.c_str()) == 0) return 0;
  // Told apart here because EEXIST and EACCES both become DOS error 5.
  name_taken = errno == EEXIST;
  return DosErrorFromErrno(errno, true);
}

int MakeSymbolicLink(const std::string& target, const std::string& link) {
  return ChangeResult(symlink(target.c_str(), link.c_str()));
}

int MakeUniqueDirectory(const std::string& prefix, std::string& made) {
  // mkdtemp overwrites the six X characters in place, so `made` then holds the real path.
  made = prefix + "XXXXXX";
  if (mkdtemp(made.data())) return 0;
  int err = DosErrorFromErrno(errno, true);
  made.clear();
  return err;
}

std::string RealPathOf(const std::string& path) {
  // Given a null buffer, realpath allocates the result, which must be released with free once
  // copied.
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string result = real;
  std::free(real);
  return result;
}

}  // namespace vek
