// The transport's lines in the child-output window and the league log.
#pragma once

#include <string>
#include <string_view>

#include "platform/process/program_end.h"
#include "transport/mail_context.h"

namespace vek {

// Two BELs and the small square (CP437 FEh) that start an error line.
inline constexpr char kErrorMark[] = "\a\a\xFE";

inline void ShowLine(const MailContext& context, std::string_view text) {
  if (context.show) context.show(std::string(text) + "\r\n");
}

inline void ClearWindow(const MailContext& context) {
  if (context.clear_window) context.clear_window();
}

inline void Log(const MailContext& context, const std::string& message) {
  if (context.log) context.log(message, false);
}

// Logs a line that explains the fatal error to come.
inline void Explain(const MailContext& context, const std::string& message) {
  if (context.explain) {
    context.explain(message);
  } else if (context.log) {
    context.log(message, false);
  }
}

// The line for a write that failed for want of room.
inline std::string OutOfRoomText(const std::string& what) {
  return "Out of room: " + what +
         " could not be written (the disk is full or a file-size limit is reached); what was "
         "there stays for the next night";
}

// Logs the message as fatal; the run ends with exit code 2.
[[noreturn]] inline void LogFatal(const MailContext& context, const std::string& message) {
  if (context.log) context.log(message, true);
  EndProgram(2);
}

}  // namespace vek
