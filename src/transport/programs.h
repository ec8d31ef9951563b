// Finding and running the packers: DOS-style program lookup (batch file,
// then .COM, then .EXE, then the bare name, in the current directory and
// then along PATH, without regard to letter case) and a run whose output
// goes to the league utility's child-output window.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

// Non-zero code of RunProgram when no program of that name exists
// (DOS "file not found").
constexpr int kProgramNotFound = 2;

// The path of the program `name` would run, or "" when there is none.
// `current_dir` and `path_list` (PATH, ":"-separated) are where to look.
std::string FindProgram(std::string_view name, const std::string& current_dir,
                        std::string_view path_list);

// The first executable file named exactly `name` in the directories of
// `path_list`; "" when there is none.
std::string FindOnPath(std::string_view name, std::string_view path_list);

// The argument vector that runs the found program with `params`: a .BAT is
// a shell script, run by `comspec` with "/C" when set, else by /bin/sh.
std::vector<std::string> ProgramArgv(const std::string& program,
                                     const std::vector<std::string>& params,
                                     const std::string& comspec);

// Finds and runs a program with the current directory, PATH and COMSPEC of
// this process, handing its output to `on_output`. Result: the program's
// exit code when it ran (0 = success); kProgramNotFound when there is none;
// the DOS error number when it could not be started.
int RunProgram(std::string_view name, const std::vector<std::string>& params,
               const std::function<void(std::string_view)>& on_output);

}  // namespace vek
