// The one way a program ends early: an exit with a code, or a run-time error
// with its DOS-style number. main() catches it and runs the exit handlers.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace vek {

class ProgramEnd : public std::runtime_error {
 public:
  ProgramEnd(int code, bool runtime_error, std::string message = {})
      : std::runtime_error(runtime_error ? "run-time error " + std::to_string(code)
                                         : "exit " + std::to_string(code)),
        code_(code),
        runtime_error_(runtime_error),
        message_(std::move(message)) {}

  int Code() const { return code_; }
  bool IsRuntimeError() const { return runtime_error_; }
  // What a fatal box told the user, for main() to repeat once the terminal
  // is its own again; empty for any other end.
  const std::string& Message() const { return message_; }

 private:
  int code_;
  bool runtime_error_;
  std::string message_;
};

// Ends the program with an exit code; the exit handlers still run.
[[noreturn]] inline void EndProgram(int code) { throw ProgramEnd(code, false); }

// The same, after a fatal box that showed `message`.
[[noreturn]] inline void EndProgramWithMessage(int code, std::string message) {
  throw ProgramEnd(code, false, std::move(message));
}

// Ends the program through the run-time error report with a DOS-style number.
[[noreturn]] inline void RunTimeError(int code) { throw ProgramEnd(code, true); }

// Turns a non-zero I/O result into a run-time error.
inline void CheckIo(int dos_error) {
  if (dos_error != 0) RunTimeError(dos_error);
}

}  // namespace vek
