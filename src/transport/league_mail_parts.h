// The pieces of league mail that sending (league_mail.cpp), taking
// (league_intake.cpp) and unpacking (league_unpack.cpp) share: ROUTE.CFG's text, the jobs' screen and log
// lines, links planted where a job writes, and the packers' failures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "transport/mail_context.h"

namespace vek::league_mail {

inline constexpr char kRouteFile[] = "ROUTE.CFG";
inline constexpr int kProgramCannotRun = 127;  // a shell's "command not found"
// Beside an archive in INZIP, the address of the mail that brought it.
inline constexpr char kSenderNote[] = ".FROM";

// The program directory's ROUTE.CFG (any letter case); `exists` says whether
// it was there and read.
std::string ReadRouteFile(const MailContext& context, bool& exists);

// A regular file under the name itself, not a link to one.
bool IsPlainFile(const std::string& path);

// The sender note of INZIP's `archive`: its path, and the address it holds
// ("" when there is none).
std::string SenderNotePath(const MailContext& context, const std::string& archive);
std::string ReadSenderNote(const MailContext& context, const std::string& archive);
// A sender note's address as a log line shows it.
std::string SenderText(const std::string& sender);

// The line in the child-output window and in the log.
void ShowAndLog(const MailContext& context, const std::string& line);

// A symbolic link planted where the job writes a file is moved aside, never
// written through, and logged; one that cannot be moved ends the run.
void SetPlantedLinkAside(const MailContext& context, const std::string& path);

// A packer's failure: its error line shown, the log's line with its code,
// and the run ended.
[[noreturn]] void ProgramFailed(const MailContext& context, const std::string& log_text, int rc);

// A packer's output, into the child-output window.
void ShowProgramOutput(const MailContext& context, std::string_view text);

// A packer that is not there: what was looked for and where, before its
// error line (whose code 2 alone does not say so).
void ExplainMissingProgram(const MailContext& context, std::string_view name, int rc);

}  // namespace vek::league_mail
