/*
 * Rings the bell twice with the failure line, then ends the program.
 */
#include "door/startup_console.h"

#include "platform/process/program_end.h"

namespace vek {

void StartupFailure(StartupConsole& console, std::string_view line, int code) {
  console.write_line("\a\a" + std::string(line));
  EndProgram(code);
}

}  // namespace vek
