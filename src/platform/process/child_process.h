// Running another program and waiting for it, with what it writes captured:
// the league utility shows its packers' output in a window of its own, so the
// child's standard output and standard error go into one pipe whose bytes are
// handed to the caller as they arrive.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

struct ChildResult {
  bool started = false;  // false: the program could not be run at all
  int error = 0;         // errno of the failed start, when not started
  int exit_code = 0;     // the program's exit status; 128 + n after signal n
};

// Starts argv[0] (a path: no PATH search here) with the argument vector
// `argv` as it stands, never through a shell. Standard input is /dev/null;
// standard output and standard error are captured and passed, piece by piece
// and in the order written, to `on_output`. Waits for the program to end.
ChildResult RunChild(const std::vector<std::string>& argv,
                     const std::function<void(std::string_view)>& on_output);

}  // namespace vek
