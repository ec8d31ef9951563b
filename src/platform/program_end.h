// The one way a program ends early: an exit with a code, or a run-time error
// with its DOS-style number. main() catches it and runs the exit handlers.
#pragma once

#include <stdexcept>
#include <string>

namespace vek {

class ProgramEnd : public std::runtime_error {
 public:
  ProgramEnd(int code, bool runtime_error)
      : std::runtime_error(runtime_error ? "run-time error " + std::to_string(code)
                                         : "exit " + std::to_string(code)),
        code_(code),
        runtime_error_(runtime_error) {}

  int Code() const { return code_; }
  bool IsRuntimeError() const { return runtime_error_; }

 private:
  int code_;
  bool runtime_error_;
};

// Ends the program with an exit code; the exit handlers still run.
[[noreturn]] inline void EndProgram(int code) { throw ProgramEnd(code, false); }

// Ends the program through the run-time error report with a DOS-style number.
[[noreturn]] inline void RunTimeError(int code) { throw ProgramEnd(code, true); }

// Turns a non-zero I/O result into a run-time error.
inline void CheckIo(int dos_error) {
  if (dos_error != 0) RunTimeError(dos_error);
}

}  // namespace vek
