#include "platform/files/file_resolver.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/ascii_case.h"
#include "platform/files/file_io.h"

namespace vek {
namespace {

// ---------------------------------------------------------------------------
// Name matching.
// ---------------------------------------------------------------------------
char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// * matches any run, ? any one character, letter case ignored.
bool GlobMatch(std::string_view pat, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || FoldCase(pat[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

// DOS matching: a pattern ending in ".*" also takes names without a dot.
bool DosMatch(std::string_view pat, std::string_view name) {
  if (GlobMatch(pat, name)) return true;
  if (pat.size() >= 2 && pat.substr(pat.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return GlobMatch(pat.substr(0, pat.size() - 2), name);
  return false;
}

std::string SlashesOf(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Calls `visit` with each entry name of `dir` ("" = current directory),
// "." and ".." included, until it returns true; false when the directory
// cannot be read.
template <typename Visit>
bool ForEachEntry(const std::string& dir, Visit visit) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    if (visit(std::string_view(e->d_name))) break;
  }
  closedir(d);
  return true;
}

// A name other than a regular file (a directory, FIFO, device or socket);
// false for a missing name.
bool NotRegular(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

bool FileExists(const std::string& name_or_pattern) {
  std::string path = SlashesOf(name_or_pattern);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return false;
  if (path == "/") return IsDirectory(path);
  std::string dir = DirectoryOf(path);
  std::string pattern = BaseNameOf(path);
  bool wild = pattern.find_first_of("*?") != std::string::npos;
  if (!wild && EntryExists(path)) return true;
  bool found = false;
  ForEachEntry(dir, [&](std::string_view entry) { return found = DosMatch(pattern, entry); });
  return found;
}

std::string FindFileNoCase(const std::string& dir, const std::string& name) {
  std::string d = SlashesOf(dir);
  if (name.empty()) return "";
  std::string exact = JoinPath(d, name);
  if (EntryExists(exact)) return exact;
  std::string best;
  ForEachEntry(d, [&](std::string_view entry) {
    if (entry != "." && entry != ".." && EqualNoCase(entry, name) &&
        (best.empty() || entry < best))
      best = entry;  // the first in byte order, so the choice is stable
    return false;
  });
  return best.empty() ? "" : JoinPath(d, best);
}

std::vector<std::string> MatchingNames(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  ForEachEntry(SlashesOf(dir), [&](std::string_view entry) {
    if (entry != "." && entry != ".." && DosMatch(pattern, entry)) names.emplace_back(entry);
    return false;
  });
  std::sort(names.begin(), names.end());
  return names;
}

std::string ResolvePath(const std::string& path) {
  std::string base = BaseNameOf(path);
  if (base.empty() || base == "." || base == "..") return path;
  std::string found = FindFileNoCase(DirectoryOf(path), base);
  return found.empty() ? path : found;
}

bool NamedFilePresent(const std::string& path) {
  struct stat st {};
  return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t NamedFileSize(const std::string& path) {
  struct stat st {};
  if (stat(ResolvePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

int OpenNamedFile(const std::string& path, int flags, int& fd_out, std::string* opened) {
  fd_out = -1;
  const std::string actual = ResolvePath(path);
  if (opened) *opened = actual;
  // Looked at first, so a FIFO or a device is never even opened.
  if (NotRegular(actual)) return kDosFileNotFound;
  int fd = open(actual.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    int err = errno;
    if (NotRegular(actual)) return kDosFileNotFound;  // it changed under us
    return OpenError(actual, err);
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kDosFileNotFound;
  }
  int status = fcntl(fd, F_GETFL);
  if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  fd_out = fd;
  return 0;
}

int CreateWhole(const std::string& path, std::string_view bytes, bool* created) {
  if (created) *created = false;
  if (EntryExists(ResolvePath(path))) return 0;
  std::string temp;
  if (int err = WriteTempBeside(path, bytes, temp); err != 0) return err;
  int result = 0;
  if (link(temp.c_str(), path.c_str()) == 0) {
    if (created) *created = true;
  } else if (errno == EEXIST) {
    // Another process made it first: its file stands.
  } else if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
    // A file system without hard links: an exclusive rename does the same.
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
      if (created) *created = true;
    } else if (errno != EEXIST) {
      result = DosErrorFromErrno(errno, true);
    }
  } else {
    result = OpenError(path, errno);
  }
  unlink(temp.c_str());
  if (result == 0) SyncDirectory(DirectoryOf(path));
  return result;
}

}  // namespace vek
