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

// Where a lookup of `name` looks: the names in the order tried (PKZIP.BAT,
// PKZIP.COM, PKZIP.EXE, PKZIP; a name with "." alone) and the directories,
// each once however many names lead to it (the current directory first,
// then PATH; a name with a directory: that directory only).
struct ProgramSearch {
  std::vector<std::string> names;
  std::vector<std::string> dirs;
  // "PKZIP.BAT, PKZIP.COM, PKZIP.EXE or PKZIP (any letter case) in /bbs, /usr/bin"
  std::string Text() const;
};
ProgramSearch ProgramSearchFor(std::string_view name, const std::string& current_dir,
                               std::string_view path_list);

// Where the packers are looked for after the current directory: the
// package's private directory (lib/vekoil/ beside the bin/ this program was
// installed in) when there is one, then `path_list`. PKZIP and PKUNZIP are
// installed there, off everyone's PATH.
std::string PackerPathList(std::string_view path_list);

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

// The program RunProgram would run for `name` ("" when there is none),
// with this process's current directory and PATH. A program found is
// remembered for the rest of the run while it can still be run.
std::string LocateProgram(std::string_view name);
// ProgramSearchFor(...).Text() with this process's current directory and PATH.
std::string ProgramSearchText(std::string_view name);

// Finds and runs a program with the current directory, PATH and COMSPEC of
// this process, handing its output to `on_output`. Result: the program's
// exit code when it ran (0 = success); kProgramNotFound when there is none;
// the DOS error number when it could not be started.
int RunProgram(std::string_view name, const std::vector<std::string>& params,
               const std::function<void(std::string_view)>& on_output);

}  // namespace vek
