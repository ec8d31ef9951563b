// What the system tells of another process: whether it runs (a zombie
// that nobody has reaped runs no more), whether it is stopped, how long it
// has run, and which process holds a lock on a file or directory.
#pragma once

#include <cstdint>
#include <string>

namespace vek {

struct ProcessState {
  bool running = false;     // it exists and is no zombie
  bool stopped = false;     // stopped by a signal (SIGSTOP, SIGTSTP) or traced
  int64_t seconds = -1;     // how long it has run; -1 when that cannot be told
  std::string program;      // its program's name as the system gives it
};
ProcessState ReadProcessState(int pid);

// The process holding a lock (flock or a record lock) on the file or
// directory `path`, from the system's table of locks; 0 when none is seen.
int LockHolder(const std::string& path);

// "process 1234 (VOIBBS), running for 2 h 05 min" or "..., stopped for ...":
// a lock's holder as a log line names it.
std::string DescribeProcess(int pid);

}  // namespace vek

namespace vek {

// The current directory of another process (where a VOIBBS job's program
// directory is); empty when it cannot be told.
std::string ProcessDirectory(int pid);

}  // namespace vek
