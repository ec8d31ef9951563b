// Every file the system names (player file, high scores, bulletins, help
// file, league files, configuration, drop files, logs) is found and opened
// here, so no caller can skip a step:
//   - its name is resolved once without regard to letter case, as DOS did,
//     and the entry found is the one opened; a file that does not exist yet
//     gets the name as stated;
//   - the open never blocks (a FIFO or a device under the name cannot hold
//     the door), and whatever is not a regular file is refused as if it were
//     missing (DOS error 2);
//   - a file created on first start appears whole or not at all, even when
//     several nodes create it at the same moment.
// A damaged file is moved aside by SetAsideDamaged (whole_file.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

// True when at least one directory entry matches the name or wildcard
// pattern (* and ? in the last component, letter case ignored); "dir/*.*"
// is true for any existing directory. Entries of every kind count.
bool FileExists(const std::string& name_or_pattern);

// The actual path of `name` in `dir`, matched without regard to letter
// case (the exact spelling first, else the first match in byte order);
// empty when there is none. A backslash in `dir` counts as a separator.
std::string FindFileNoCase(const std::string& dir, const std::string& name);

// The entry names of `dir` ("" = current directory) that match the DOS
// pattern (* and ?, letter case ignored; "*.*" also takes names without a
// dot), "." and ".." never, in byte order. Empty when it cannot be read.
std::vector<std::string> MatchingNames(const std::string& dir, const std::string& pattern);

// The path to use for `path`: the entry of its directory whose name matches
// its last component without regard to case, or `path` itself when there is
// none (so a new file gets the stated name).
std::string ResolvePath(const std::string& path);

// True when `path`, resolved, is a regular file (or a link to one).
bool NamedFilePresent(const std::string& path);

// The size in bytes of the regular file `path` (resolved); -1 when it is
// missing or not a regular file.
int64_t NamedFileSize(const std::string& path);

// Opens `path`, resolved, with the open(2) `flags` (access, O_CREAT,
// O_APPEND, ...), close-on-exec and without blocking. A name that is not a
// regular file gives kDosFileNotFound and is left unopened where that can be
// seen beforehand. Returns 0 and the descriptor, or a DOS error number;
// `opened`, when given, receives the path that was opened.
int OpenNamedFile(const std::string& path, int flags, int& fd_out,
                  std::string* opened = nullptr);

// Creates `path` holding `bytes` when no entry of that name (in any letter
// case) exists: the bytes go to a temporary file in the same directory, which
// is linked into place only while the name is still free. Returns 0 when a
// file is in place afterwards, whoever made it (`created` tells whether it
// was this call), or a DOS error number. The caller then opens what is there.
int CreateWhole(const std::string& path, std::string_view bytes, bool* created = nullptr);

}  // namespace vek
