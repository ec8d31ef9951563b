/*
 * Reads the small text files that league mail depends on and puts failures on screen and in the
 * log. The readers hand back empty text when a file cannot be had and leave the reaction to their
 * caller, while the helpers for fatal cases end the run through LogFatal. Nothing is remembered
 * between calls: directories, window and log come from the context.
 */
#include "transport/league_mail_parts.h"

#include <algorithm>

#include "platform/files/ascii_case.h"
#include "platform/files/files.h"
#include "platform/guards/link_guard.h"
#include "transport/league_routes.h"
#include "transport/mail_output.h"
#include "transport/programs.h"

namespace vek::league_mail {

std::string ReadRouteFile(const MailContext& context, bool& exists) {
  std::string path = FindFileNoCase(context.program_dir, kRouteFile);
  std::string text;
  // A file that is missing and one that cannot be read both give false.
  exists = !path.empty() && ReadWholeFile(path, text) == 0;
  return text;
}

bool IsPlainFile(const std::string& path) { return EntryKindOf(path) == EntryKind::kFile; }

void ShowAndLog(const MailContext& context, const std::string& line) {
  ShowLine(context, line);
  Log(context, line);
}

void SetPlantedLinkAside(const MailContext& context, const std::string& path) {
  const LinkAside aside = SetLinkAside(path);
  if (!aside.was_link) return;
  // A link without a kept_as name is still in place, so control falls through to the fatal lines;
  // returning there would let the caller write through it.
  if (!aside.kept_as.empty()) {
    ShowAndLog(context, path + " is a symbolic link, not a file: set aside as " + aside.kept_as +
                            ", nothing written through it");
    return;
  }
  ShowLine(context, path + " is a symbolic link, not a file, and could not be set aside");
  LogFatal(context, path + " is a symbolic link, not a file, and could not be set aside (DOS error " +
                        std::to_string(aside.error) + ")!!!");
}

[[noreturn]] void ProgramFailed(const MailContext& context, const std::string& log_text, int rc) {
  ShowLine(context, std::string(kErrorMark) + "  ERROR:  Errorcode:= " + std::to_string(rc));
  LogFatal(context, log_text + std::to_string(rc));
}

void ShowProgramOutput(const MailContext& context, std::string_view text) {
  // The window callback is optional; without one the output is dropped, and it is not logged
  // either way.
  if (context.show) context.show(text);
}

void ExplainMissingProgram(const MailContext& context, std::string_view name, int rc) {
  // The program may itself exit with this code, so the explanation is given only when the search
  // finds nothing either. This returns in both cases, and the caller must still act on rc.
  if (rc != kProgramNotFound || !LocateProgram(name).empty()) return;
  const std::string text =
      std::string(name) + " was not found: looked for " + ProgramSearchText(name);
  ShowLine(context, text);
  Explain(context, text);
}

std::string SenderNotePath(const MailContext& context, const std::string& archive) {
  // The suffix follows the whole name, so AB.ZIP has its note in AB.ZIP.FROM. No separator is
  // added, so context.inzip must end in one.
  return InProgramDir(context, context.inzip) + archive + kSenderNote;
}

std::string ReadSenderNote(const MailContext& context, const std::string& archive) {
  std::string text;
  if (ReadWholeFile(SenderNotePath(context, archive), text) != 0) return {};
  return text;
}

std::string SenderText(const std::string& sender) {
  return sender.empty() ? "an unknown sender" : Printable(sender);
}

}  // namespace vek::league_mail
