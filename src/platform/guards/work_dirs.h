// The league's working directories as the utility guards them: where a
// directory really lies and whether it holds another, what a run that was
// killed left behind in one, how old a file is, and a bound on the size of
// the files a process (and its children) may write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/clock.h"

namespace vek {

// True when the directory `outer` is `inner` or one above it (the root
// among them), both after "..", "." and symbolic links are resolved. When
// `outer` does not exist, false; when `inner` cannot be resolved, true:
// nothing is sure then, and the callers only use it to refuse.
bool DirectoryHolds(const std::string& outer, const std::string& inner);

// The directory's absolute path with links resolved; empty when it does
// not exist.
std::string ResolvedDirectory(const std::string& dir);

int CurrentProcessId();
// True while a process of that id exists and is no zombie.
bool ProcessRunning(int pid);

// The process id a leftover's name carries after `prefix` ("<prefix><pid>-..."),
// or 0 when the name is not of that form.
int LeftoverOwner(std::string_view name, std::string_view prefix);

// Removes from `dir` what runs that no longer run left there: the
// temporaries of the whole-file replacement (".NAME.<pid>.<n>.tmp") and the
// entries named "<prefix><pid>-..." for each prefix (a folder with all it
// holds; links are removed, never followed). Entries of running processes
// stay. Returns the names removed.
std::vector<std::string> RemoveLeftovers(const std::string& dir,
                                         const std::vector<std::string>& prefixes);

// Seconds since the file (not following a link) was last changed, measured
// against `now` on the local clock; -1 when there is no such entry.
int64_t SecondsSinceModified(const std::string& path, const DateTime& now);

// No file this process or its children write may grow beyond `bytes`: a
// write past it fails.
void LimitWrittenFileSize(int64_t bytes);

}  // namespace vek
