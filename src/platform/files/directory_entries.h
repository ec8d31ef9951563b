// Directory entries under their exact names (no letter-case lookup): what an
// entry is without following a symbolic link, a directory's entries, and the
// single-step changes (remove, rename, link, symbolic link, a directory of
// a unique name). Results are 0 or a DOS error number, as elsewhere.
#pragma once

#include <string>
#include <vector>

namespace vek {

// What an entry is; a symbolic link is kLink, whatever it points to.
// kNone when there is no entry (or it cannot be looked at).
enum class EntryKind { kNone, kFile, kDirectory, kLink, kOther };
EntryKind EntryKindOf(const std::string& path);

struct DirectoryEntry {
  std::string name;
  EntryKind kind = EntryKind::kNone;
};

// The entries of `dir` other than "." and "..", in byte order, each with its
// kind as EntryKindOf gives it, so a walk that descends only into kDirectory
// never follows a link. False when the directory cannot be read.
bool ListEntries(const std::string& dir, std::vector<DirectoryEntry>& entries);

// True when `path` is a regular file (or a link to one) this process may run.
bool IsExecutableFile(const std::string& path);

// Removes a name that is not a directory (a link itself, never its target).
int RemoveFile(const std::string& path);
// Removes a directory that is empty.
int RemoveEmptyDirectory(const std::string& path);
// Renames `from` to `to`, replacing a file of that name.
int RenameFile(const std::string& from, const std::string& to);
// Gives the file `existing` the further name `name` only while no entry has
// that name; `name_taken` tells whether that was why it failed.
int LinkNewName(const std::string& existing, const std::string& name, bool& name_taken);
// Creates the symbolic link `link` pointing to `target`.
int MakeSymbolicLink(const std::string& target, const std::string& link);
// Creates a directory only this user can enter, named `prefix` and six
// characters of its own; `made` receives its path.
int MakeUniqueDirectory(const std::string& prefix, std::string& made);
// The absolute path of `path` with every link and "." or ".." resolved;
// empty when it does not exist.
std::string RealPathOf(const std::string& path);

}  // namespace vek
