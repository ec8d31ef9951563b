// What every file facility shares: DOS error numbers for errno values, whole
// writes on a descriptor, and the parts of a path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vek {

// DOS error number for an errno value (2 file not found, 3 path not found,
// 4 too many open files, 5 access denied, 6 invalid handle, 100 read,
// 101 write / disk full, 150 read-only file system, ...).
int DosErrorFromErrno(int err);
// The same, for a failure while writing: an I/O error is then 101, not 100.
int DosErrorFromErrno(int err, bool writing);

// DOS's "file not found", also given for a name that is not a regular file.
inline constexpr int kDosFileNotFound = 2;

// An open failure: a missing file in a missing directory is "path not found".
int OpenError(const std::string& path, int err);
// A write failure on `fd`; writing where only reading was opened is "access
// denied", as on DOS.
int WriteError(int fd, int err);
// Writes all `size` bytes; 0 or a DOS error number.
int WriteAll(int fd, const char* data, size_t size);

// The directory part of a path ("" for none), without the separator.
std::string DirectoryOf(const std::string& path);
// The last component of a path.
std::string BaseNameOf(const std::string& path);
// `name` inside `dir` ("" = the current directory).
std::string JoinPath(const std::string& dir, const std::string& name);
// What a name is, a symbolic link followed ("" = the current directory).
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
// The current directory; "." when it cannot be told.
std::string WorkingDirectory();
// Makes `path` the current directory; returns 0 or a DOS error number.
int ChangeDirectory(const std::string& path);
// The directory of the running program's file; empty when it cannot be told.
std::string ExecutableDirectory();

}  // namespace vek

namespace vek {

// Writes `bytes` to a new temporary file beside `target` (same directory,
// a hidden name of its own), flushed to the disk and closed, with the mode
// of `mode_from` when that exists. Returns 0 and its path, or a DOS error
// number (nothing is left behind then).
int WriteTempBeside(const std::string& target, std::string_view bytes, std::string& temp_out,
                    const std::string& mode_from = {});

// Flushes a directory's entries to the disk (after a rename or link in it).
void SyncDirectory(const std::string& dir);

// True when an entry of exactly this name exists (a dangling link counts).
bool EntryExists(const std::string& path);

// True when the last failure this thread turned into a DOS error number
// was a write that found no room: a full disk or quota (ENOSPC, EDQUOT) or
// a file-size limit (EFBIG). Asked right after a failed write.
bool LastWriteFailedForRoom();

}  // namespace vek
