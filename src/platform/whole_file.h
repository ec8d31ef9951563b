// Whole files: replaced in one step, read in one go, or appended to by one
// line at a time. Names are resolved as every named file's are
// (file_resolver.h).
#pragma once

#include <string>
#include <string_view>

namespace vek {

// Writes `bytes` to a temporary file in the same directory, flushes it and
// renames it over `path` (resolved), so a reader never sees a short or mixed
// file. Returns 0 or a DOS error number.
int ReplaceFile(const std::string& path, std::string_view bytes);

// Reads a whole file; returns 0 or a DOS error number.
int ReadWholeFile(const std::string& path, std::string& out);

// Reads a whole file opened for reading only, telling a file that would not
// open from one that would not read.
enum class TextLoad { kOk, kOpenFailed, kReadFailed };
TextLoad LoadTextFile(const std::string& path, std::string& out);

// Creates one directory (mode 0777 less the umask); returns 0 or a DOS error
// number (5 when it already exists, 3 when its parent is missing).
int MakeDirectory(const std::string& path);

// Appends one CR LF line in a single write (open, append, close), creating
// the file with the given name when there is none. Returns 0 or a DOS error
// number.
int AppendLine(const std::string& path, std::string_view line);

}  // namespace vek
