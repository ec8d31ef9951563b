#include "transport/league_mail.h"

#include <algorithm>
#include <optional>

#include "platform/ascii_case.h"
#include "platform/files.h"
#include "transport/fido_address.h"
#include "transport/file_moves.h"
#include "transport/mail_output.h"
#include "transport/netmail_message.h"
#include "transport/programs.h"

namespace vek {
namespace {

constexpr char kRouteFile[] = "ROUTE.CFG";

std::vector<std::string> SplitOn(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (;;) {
    size_t at = text.find(separator);
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The blank-separated fields of a line.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  for (const std::string& part : SplitOn(line, ' '))
    if (!part.empty()) fields.push_back(part);
  return fields;
}

const std::string* FirstLineWith(const NetmailMessage& message, std::string_view text) {
  for (const std::string& line : message.lines)
    if (line.find(text) != std::string::npos) return &line;
  return nullptr;
}

// The attached file's name: the subject after its last "/" or "\" (a
// sender's DOS path or our own Linux path).
std::string AttachmentName(const std::string& subject) {
  size_t cut = subject.find_last_of("/\\");
  return cut == std::string::npos ? subject : subject.substr(cut + 1);
}

// A name that can only mean a file inside the directory it is looked up in.
bool PlainFileName(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || c == '/' || c == '\\';
  });
}

std::string ReadRouteFile(const MailContext& context, bool& exists) {
  std::string path = FindFileNoCase(context.program_dir, kRouteFile);
  std::string text;
  exists = !path.empty() && ReadWholeFile(path, text) == 0;
  return text;
}

// Who may send this BBS league mail: on a node its hub, on the host the
// downlinks of ROUTE.CFG.
struct Senders {
  std::vector<FidoAddress> addresses;
  std::string description;

  bool Has(const std::string& origin) const {
    std::optional<FidoAddress> from = ParseFidoAddress(origin);
    return from && std::find(addresses.begin(), addresses.end(), *from) != addresses.end();
  }
};

Senders ExpectedSenders(const MailContext& context) {
  Senders senders;
  std::vector<std::string> texts;
  if (context.IsHost()) {
    bool exists = false;
    for (const RouteLine& route : ParseRoutes(ReadRouteFile(context, exists)))
      texts.push_back(route.address);
    senders.description = "a downlink listed in ROUTE.CFG";
  } else {
    texts.push_back(context.hub_address);
    senders.description = "the hub " + context.hub_address;
  }
  for (const std::string& text : texts)
    if (std::optional<FidoAddress> a = ParseFidoAddress(text)) senders.addresses.push_back(*a);
  return senders;
}

// A sender's text for the log and the window: control characters as "?".
std::string Printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

// A regular file under the name itself, not a link to one.
bool IsPlainFile(const std::string& path) { return EntryKindOf(path) == EntryKind::kFile; }

void ShowAndLog(const MailContext& context, const std::string& line) {
  ShowLine(context, line);
  Log(context, line);
}

// Takes one message that is league mail for this BBS from the right sender.
// False when its attachment is missing: the scan ends there.
bool TakeLeagueMessage(const MailContext& context, const std::string& message_path,
                       const std::string& name, std::vector<std::string>* taken) {
  std::string source = FindFileNoCase(context.inbound_dir, name);
  if (source.empty()) source = context.inbound_dir + name;
  std::string target = InProgramDir(context, context.inzip) + UpperCase(name);
  ShowLine(context, "Copying " + source + " to " + target);
  if (!IsPlainFile(source)) {
    ShowLine(context, source + " doesn't exist!");
    Log(context, source + " doesn't exist!!!");
    Log(context, "You will need to move the file manually");
    return false;
  }
  int rc = CopyFile(source, target);
  ShowLine(context, "Return Code: " + std::to_string(rc));
  Log(context, "Copying " + source + " to " + target);
  Log(context, "Return code from copy: " + std::to_string(rc));
  if (rc == 0) {
    if (taken) taken->push_back(BaseNameOf(target));
    DeleteIfExists(message_path);
    DeleteIfExists(source);
    ShowLine(context, "Killing: " + message_path);
  }
  return true;
}

[[noreturn]] void ProgramFailed(const MailContext& context, const std::string& log_text, int rc) {
  ShowLine(context, std::string(kErrorMark) + "  ERROR:  Errorcode:= " + std::to_string(rc));
  LogFatal(context, log_text + std::to_string(rc));
}

void ShowProgramOutput(const MailContext& context, std::string_view text) {
  if (context.show) context.show(text);
}

// A packer that is not there: what was looked for and where, before its
// error line (whose code 2 alone does not say so).
void ExplainMissingProgram(const MailContext& context, std::string_view name, int rc) {
  if (rc != kProgramNotFound || !LocateProgram(name).empty()) return;
  const std::string text =
      std::string(name) + " was not found: looked for " + ProgramSearchText(name);
  ShowLine(context, text);
  Explain(context, text);
}

// SendLeagueFiles; with `packed`, the path of an archive already packed from
// the same OUTFILES, whose copy serves under this archive name (packed anew
// only when the copy fails). Gives the attachment's path.
std::string SendArchive(const MailContext& context, const std::string& archive_name,
                        bool delete_outgoing, bool crash, const std::string& destination,
                        const std::string& packed) {
  const std::string status = crash ? "Crash" : "Hold";
  ClearWindow(context);
  ShowAndLog(context, "Sending " + UpperCase(archive_name) + " to " + destination + " with " +
                          status + " Status");
  // What would stop the message is checked before packing, so that nothing
  // is deleted from OUTFILES for a message that cannot go.
  for (const std::string& address : {destination, context.own_address}) {
    if (!HasNetAndNode(address)) {
      ShowLine(context, "Net address " + address + " is not in the zone:net/node form");
      LogFatal(context, "Net address " + address + " is not in the zone:net/node form");
    }
  }
  const std::string attachment = InProgramDir(context, context.outzip) + archive_name;
  CheckAttachmentPath(context, attachment);

  const std::string outfiles = InProgramDir(context, context.outfiles);
  if (packed.empty() || (packed != attachment && CopyFile(packed, attachment) != 0)) {
    int rc = RunProgram("PKZIP", {attachment, outfiles + "*.*"},
                        [&](std::string_view text) { ShowProgramOutput(context, text); });
    ExplainMissingProgram(context, "PKZIP", rc);
    if (rc != 0) ProgramFailed(context, "Error on PKZIP.EXE.  Error Code: ", rc);
  }
  if (delete_outgoing) {
    DeleteTree(outfiles);
    MakePath(outfiles);
  }
  if (!IsPlainFile(attachment)) {
    ShowLine(context, attachment + " doesn't exist!");
    LogFatal(context, attachment + " doesn't exist!");
  }
  WriteLeagueMessage(context, attachment, destination, crash);
  return attachment;
}

}  // namespace

std::string InProgramDir(const MailContext& context, const std::string& dir) {
  if (!dir.empty() && dir.front() == '/') return dir;
  return context.program_dir + dir;
}

bool ScanLeagueMail(const MailContext& context, const std::string& extension,
                    std::vector<std::string>* taken) {
  const Senders senders = ExpectedSenders(context);
  const std::string door = UpperCase(context.door_name);
  bool found = false;
  for (const std::string& file : MessageFiles(context.netmail_dir)) {
    const std::string path = context.netmail_dir + file;
    ClearWindow(context);
    ShowLine(context, "Message: " + file);
    NetmailMessage message = ReadMessage(path);
    const std::string* kludge = FirstLineWith(message, "IBBS:");
    if (!kludge) continue;  // not league mail
    std::vector<std::string> fields = Fields(*kludge);
    std::string destination = fields.size() > 1 ? fields[1] : "";
    std::string origin = fields.size() > 2 ? fields[2] : "";
    const std::string* tid = FirstLineWith(message, "TID");
    bool tid_ok = !tid || tid->find("IBBS / " + door) != std::string::npos;
    if (UpperCase(message.to) != door || destination != context.own_address || !tid_ok) continue;
    if (!senders.Has(origin)) {
      ShowAndLog(context, "League message " + path + " from " + Printable(origin) +
                              " is not from " + senders.description + ": left alone");
      continue;
    }
    std::string name = AttachmentName(message.subject);
    if (!PlainFileName(name)) {
      ShowAndLog(context, "League message " + path + " names no plain file to take (subject \"" +
                              Printable(message.subject) + "\"): left alone");
      continue;
    }
    found = true;
    if (!TakeLeagueMessage(context, path, name, taken)) return found;
  }
  UnpackArchives(context, extension);
  return found;
}

std::vector<WaitingLeagueMessage> WaitingLeagueMessages(const MailContext& context) {
  const Senders senders = ExpectedSenders(context);
  const std::string door = UpperCase(context.door_name);
  std::vector<WaitingLeagueMessage> waiting;
  for (const std::string& file : MessageFiles(context.netmail_dir)) {
    const std::string path = context.netmail_dir + file;
    NetmailMessage message = ReadMessage(path);
    const std::string* kludge = FirstLineWith(message, "IBBS:");
    if (!kludge) continue;
    std::vector<std::string> fields = Fields(*kludge);
    const std::string* tid = FirstLineWith(message, "TID");
    if (UpperCase(message.to) != door || fields.size() < 3 || fields[1] != context.own_address ||
        (tid && tid->find("IBBS / " + door) == std::string::npos) || !senders.Has(fields[2]))
      continue;
    std::string name = AttachmentName(message.subject);
    if (!PlainFileName(name)) continue;
    std::string found = FindFileNoCase(context.inbound_dir, name);
    waiting.push_back({path, name, !found.empty() && IsPlainFile(found)});
  }
  return waiting;
}

void SendLeagueFiles(const MailContext& context, const std::string& archive_name,
                     bool delete_outgoing, bool crash, const std::string& destination) {
  SendArchive(context, archive_name, delete_outgoing, crash, destination, {});
}

std::vector<RouteLine> ParseRoutes(std::string_view text) {
  std::vector<RouteLine> routes;
  for (std::string line : SplitOn(text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == ';') continue;
    std::vector<std::string> fields = SplitOn(line, ';');
    fields.resize(std::max<size_t>(fields.size(), 3));
    routes.push_back({fields[0], fields[1], UpperCase(fields[2]) == "C"});
  }
  return routes;
}

std::vector<RouteLine> ProcessRoutes(const MailContext& context, const std::string& extension) {
  bool exists = false;
  std::string text = ReadRouteFile(context, exists);
  if (!exists) {
    ShowLine(context, std::string(kErrorMark) + "  ERROR:  ROUTE.CFG Does NOT exist!");
    LogFatal(context, "ROUTE.CFG does not exist!!!");
  }
  // Every downlink gets the same OUTFILES: packed for the first, copied for the others.
  std::vector<RouteLine> sent;
  std::string packed;
  for (const RouteLine& route : ParseRoutes(text)) {
    packed = SendArchive(context, route.archive + "." + extension, false, route.crash,
                         route.address, packed);
    sent.push_back(route);
  }
  const std::string outfiles = InProgramDir(context, context.outfiles);
  DeleteTree(outfiles);
  MakePath(outfiles);
  return sent;
}

void UnpackArchives(const MailContext& context, const std::string& extension) {
  const std::string inzip = InProgramDir(context, context.inzip);
  for (const std::string& name : MatchingNames(inzip, "*." + extension)) {
    if (!IsPlainFile(inzip + name)) continue;
    int rc = RunProgram("PKUNZIP", {"-o", inzip + name, InProgramDir(context, context.infiles)},
                        [&](std::string_view text) { ShowProgramOutput(context, text); });
    ExplainMissingProgram(context, "PKUNZIP", rc);
    if (rc != 0) ProgramFailed(context, "Error on PKUNZIP.EXE.  Error Code = ", rc);
    DeleteIfExists(inzip + name);
  }
}

}  // namespace vek
