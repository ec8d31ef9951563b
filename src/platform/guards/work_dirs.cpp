/*
 * Answers questions about working directories and clears out what ended processes left in them.
 * RemoveLeftovers ties the cleaning together: it lists a directory, takes a process id from each
 * name, asks ProcessRunning about it and deletes the entry only when that process is gone. The
 * names alone carry ownership, so the parsers return 0 for whatever does not fit exactly, and 0
 * means the entry is kept.
 */
#include "platform/guards/work_dirs.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/files/directory_entries.h"
#include "platform/files/file_io.h"
#include "platform/process/process_info.h"

namespace vek {
namespace {

// Removes an entry and, for a folder, all it holds; links are removed
// themselves.
void RemoveEntry(const std::string& path) {
  if (EntryKindOf(path) == EntryKind::kDirectory) {
    std::vector<DirectoryEntry> entries;
    if (ListEntries(path, entries)) {
      for (const DirectoryEntry& entry : entries) RemoveEntry(JoinPath(path, entry.name));
    }
    // The folder goes last, since it must be empty by then.
    RemoveEmptyDirectory(path);
  } else {
    RemoveFile(path);
  }
}

// The owner of a replacement temporary ".NAME.<pid>.<n>.tmp"; 0 for any other name.
int TemporaryOwner(std::string_view name) {
  constexpr std::string_view kTail = ".tmp";
  if (name.size() < 8 || name.front() != '.' || !name.ends_with(kTail)) return 0;
  name.remove_suffix(kTail.size());
  // Parsed from the right because NAME may itself contain dots: ".A.DAT.412.3.tmp" loses its tail,
  // the last dot precedes the counter 3, and the one before it precedes 412.
  const size_t counter_dot = name.find_last_of('.');
  if (counter_dot == std::string_view::npos || counter_dot == 0) return 0;
  const size_t pid_dot = name.find_last_of('.', counter_dot - 1);
  // A dot at position 0 is the leading one, so ".412.3.tmp" has no NAME and is refused.
  if (pid_dot == std::string_view::npos || pid_dot == 0) return 0;
  for (char c : name.substr(counter_dot + 1))
    if (c < '0' || c > '9') return 0;
  const std::string_view pid = name.substr(pid_dot + 1, counter_dot - pid_dot - 1);
  // Nine digits at most keep the value within an int.
  if (pid.empty() || pid.size() > 9) return 0;
  int value = 0;
  for (char c : pid) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string ResolvedDirectory(const std::string& dir) {
  // An empty argument stands for the current directory.
  std::string real = RealPathOf(dir.empty() ? "." : dir);
  return !real.empty() && IsDirectory(real) ? real : std::string();
}

bool DirectoryHolds(const std::string& outer, const std::string& inner) {
  const std::string o = RealPathOf(outer.empty() ? "." : outer);
  const std::string i = RealPathOf(inner.empty() ? "." : inner);
  if (o.empty()) return false;  // no directory there: nothing of it to empty
  if (i.empty()) return true;
  // The root needs its own case: its path already ends in the slash the next test looks for after
  // the prefix.
  if (o == "/" || o == i) return true;
  // The slash keeps siblings apart: "/a/b" holds "/a/b/c" but not "/a/bc".
  return i.size() > o.size() && i.compare(0, o.size(), o) == 0 && i[o.size()] == '/';
}

int CurrentProcessId() { return static_cast<int>(getpid()); }

bool ProcessRunning(int pid) {
  if (pid <= 0) return false;
  // Signal 0 delivers nothing and only checks the id; EPERM means the process exists but belongs
  // to another user.
  if (!(kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) return false;
  // A process killed while its parent was killed too stays a zombie where
  // no one reaps orphans: it runs no more, and what it left may go.
  const ProcessState state = ReadProcessState(pid);
  // A state without a program name counts as running, so doubt keeps the files.
  return state.running || state.program.empty();
}

int LeftoverOwner(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  const size_t dash = name.find('-');
  // The dash's position is the number of digits, again held to nine. With prefix "W", "W412-x"
  // gives 412.
  if (dash == 0 || dash == std::string_view::npos || dash > 9) return 0;
  int value = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::vector<std::string> RemoveLeftovers(const std::string& dir,
                                         const std::vector<std::string>& prefixes) {
  std::vector<std::string> removed;
  std::vector<DirectoryEntry> entries;
  if (!ListEntries(dir, entries)) return removed;
  for (const DirectoryEntry& entry : entries) {
    int owner = TemporaryOwner(entry.name);
    for (const std::string& prefix : prefixes) {
      // The first form that yields an id decides; later prefixes are not tried.
      if (owner == 0) owner = LeftoverOwner(entry.name, prefix);
    }
    if (owner == 0 || owner == CurrentProcessId() || ProcessRunning(owner)) continue;
    RemoveEntry(JoinPath(dir, entry.name));
    removed.push_back(entry.name);
  }
  return removed;
}

int64_t SecondsSinceModified(const std::string& path, const DateTime& now) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return -1;
  std::tm local{};
  local.tm_year = now.year - 1900;
  local.tm_mon = now.month - 1;
  local.tm_mday = now.day;
  local.tm_hour = now.hour;
  local.tm_min = now.minute;
  local.tm_sec = now.second;
  // Lets mktime work out whether daylight saving applies at that local time.
  local.tm_isdst = -1;
  const std::time_t at = std::mktime(&local);
  return static_cast<int64_t>(at) - static_cast<int64_t>(st.st_mtime);
}

void LimitWrittenFileSize(int64_t bytes) {
  struct rlimit limit {};
  // Lowering the hard limit too keeps an unprivileged process from raising the bound again;
  // children inherit both.
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
  // A write past the bound then fails with EFBIG instead of ending the writer.
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace vek
