#include "transport/league_mail.h"

#include <algorithm>
#include <optional>

#include "platform/files/ascii_case.h"
#include "platform/files/files.h"
#include "platform/files/link_guard.h"
#include "platform/files/work_dirs.h"
#include "transport/fido_address.h"
#include "transport/league_auth.h"
#include "transport/file_moves.h"
#include "transport/mail_output.h"
#include "transport/netmail_message.h"
#include "transport/programs.h"
#include "transport/zip_listing.h"

namespace vek {
namespace {

constexpr char kRouteFile[] = "ROUTE.CFG";
// Beside an archive in INZIP, the address of the mail that brought it.
constexpr char kSenderNote[] = ".FROM";
// The folder an archive is unpacked into, named with the process's id.
constexpr char kUnpackPrefix[] = ".unpack-";
constexpr int64_t kAttachmentWaitSeconds = 7 * 24 * 60 * 60;
constexpr int kProgramCannotRun = 127;  // a shell's "command not found"
constexpr int kZipWriteError = 14;     // zip's "error writing to a file"
constexpr int kZipDiskFull = 50;       // zip's "disk full"
constexpr int kUnzipDiskFull = 50;     // unzip's "disk full" (a file-size limit too)
constexpr int kCopyDiskFull = 98;      // CopyFile's "disk full"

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

// True for a name INZIP keeps for its own files: a peer's attachment of a
// sender note's name would say who sent another archive, one of a set-aside
// name would replace what an earlier night kept for the sysop.
bool KeptInzipName(const std::string& name) {
  return UpperCase(name).ends_with(kSenderNote) || IsSetAsideName(name);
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
      if (route.error.empty()) texts.push_back(route.address);
    senders.description = "a downlink listed in ROUTE.CFG";
  } else {
    texts.push_back(context.hub_address);
    senders.description = "the hub " + context.hub_address;
  }
  for (const std::string& text : texts)
    if (std::optional<FidoAddress> a = ParseFidoAddress(text)) senders.addresses.push_back(*a);
  return senders;
}

// A regular file under the name itself, not a link to one.
bool IsPlainFile(const std::string& path) { return EntryKindOf(path) == EntryKind::kFile; }

void ShowAndLog(const MailContext& context, const std::string& line) {
  ShowLine(context, line);
  Log(context, line);
}

// A symbolic link planted where the job writes a file is moved aside, never
// written through, and logged; one that cannot be moved ends the run.
void SetPlantedLinkAside(const MailContext& context, const std::string& path) {
  const LinkAside aside = SetLinkAside(path);
  if (!aside.was_link) return;
  if (!aside.kept_as.empty()) {
    ShowAndLog(context, path + " is a symbolic link, not a file: set aside as " + aside.kept_as +
                            ", nothing written through it");
    return;
  }
  ShowLine(context, path + " is a symbolic link, not a file, and could not be set aside");
  LogFatal(context, path + " is a symbolic link, not a file, and could not be set aside (DOS error " +
                        std::to_string(aside.error) + ")!!!");
}

std::string SenderNotePath(const MailContext& context, const std::string& archive) {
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

// What one scan saw of attachments: the names of the messages it refused,
// and of those it took or left waiting.
struct ScanNotes {
  std::vector<std::string> refused;
  std::vector<std::string> claimed;
};

// A league message whose attachment is not in the inbound directory: when
// a run killed after taking it left its archive in INZIP, it was taken and
// goes; else it waits for its file, up to seven days, and is then moved
// aside where no tosser reads it.
void AttachmentMissing(const MailContext& context, const std::string& message_path,
                       const std::string& source, const std::string& name,
                       const std::string& origin) {
  const std::string taken = InProgramDir(context, context.inzip) + UpperCase(name);
  if (IsPlainFile(taken) && SameFidoAddress(ReadSenderNote(context, UpperCase(name)), origin)) {
    ShowAndLog(context, "League message " + message_path + " from " + Printable(origin) + ": " +
                            taken + " was taken already");
    DeleteIfExists(message_path);
    ShowLine(context, "Killing: " + message_path);
    return;
  }
  ShowLine(context, source + " doesn't exist!");
  Log(context, source + " doesn't exist!!!");
  Log(context, "You will need to move the file manually");
  const int64_t age = SecondsSinceModified(message_path, context.clock->Now());
  if (age < kAttachmentWaitSeconds) return;
  SetAsideResult aside = SetAsideDamaged(message_path, [](const std::string&) { return true; });
  if (aside.outcome == SetAside::kMoved) {
    ShowAndLog(context, "League message " + message_path + " waited 7 days for " + source +
                            ": set aside as " + aside.kept_as);
  }
}

// The files of the inbound directory that may be a message's attachment
// `name`: the name itself (any letter case) first, then the names a mailer
// gives a second file of that name (NAME.1, NAME.2, ... by number); regular
// files only.
std::vector<std::string> AttachmentCandidates(const MailContext& context,
                                              const std::string& name) {
  std::vector<std::pair<long, std::string>> numbered;
  const std::string upper = UpperCase(name);
  for (const std::string& entry : MatchingNames(context.inbound_dir, "*")) {
    const bool numbered_name = entry.size() > upper.size() + 1 && entry[upper.size()] == '.' &&
                               UpperCase(entry.substr(0, upper.size())) == upper;
    const std::string rest = numbered_name ? entry.substr(upper.size() + 1) : std::string();
    if (rest.empty() || rest.size() > 6 ||
        !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    if (IsPlainFile(context.inbound_dir + entry)) numbered.emplace_back(std::stol(rest), entry);
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> candidates;
  if (std::string exact = FindFileNoCase(context.inbound_dir, name);
      !exact.empty() && IsPlainFile(exact))
    candidates.push_back(exact);
  for (const auto& [number, entry] : numbered) candidates.push_back(context.inbound_dir + entry);
  return candidates;
}

// A league message refused for what it carries: set aside where no tosser
// reads it (N.BAD, ...), logged with the sender it names; its attachment's
// name is noted for the end of the scan.
void RefuseMessage(const MailContext& context, const std::string& message_path,
                   const std::string& origin, const std::string& name, const std::string& why,
                   ScanNotes& notes) {
  SetAsideResult aside = SetAsideDamaged(message_path, [](const std::string&) { return true; });
  const std::string kept = aside.outcome == SetAside::kMoved
                               ? "set aside as " + aside.kept_as
                               : "could not be set aside (DOS error " +
                                     std::to_string(aside.error) + ")";
  ShowAndLog(context, "League message " + message_path + " from " + Printable(origin) +
                          " is refused: " + why + ": " + kept);
  notes.refused.push_back(UpperCase(name));
}

// Takes one message that is league mail for this BBS from the right sender:
// the attachment is copied into INZIP with a note of its sender beside it,
// then the attachment and the message are deleted. On a link with a key the
// message must carry a proof that holds for one of the files that may be
// its attachment, with a serial above the last taken from that sender.
bool TakeLeagueMessage(const MailContext& context, const std::string& message_path,
                       const NetmailMessage& message, const std::string& name,
                       const std::string& origin, const LinkKey* key, ScanNotes& notes,
                       std::vector<std::string>* taken) {
  const std::vector<std::string> candidates = AttachmentCandidates(context, name);
  std::string source = candidates.empty() ? context.inbound_dir + name : candidates.front();
  std::string target = InProgramDir(context, context.inzip) + UpperCase(name);
  std::optional<CarriedProof> carried;
  if (key) {
    carried = FindProof(message);
    if (!carried) {
      RefuseMessage(context, message_path, origin, name,
                    "it carries no proof of its sender, and the link to " + Printable(origin) +
                        " has a key in " + kLinkKeysName,
                    notes);
      return false;
    }
    const uint64_t last = LastSerial(context.program_dir, SerialKind::kTaken, key->address);
    if (carried->serial <= last) {
      // The very message a run killed after taking it left behind.
      if (carried->serial == last && IsPlainFile(target) &&
          SameFidoAddress(ReadSenderNote(context, UpperCase(name)), origin)) {
        AttachmentMissing(context, message_path, source, name, origin);
        return true;
      }
      RefuseMessage(context, message_path, origin, name,
                    "its serial " + std::to_string(carried->serial) +
                        " is not above the last one taken from " + Printable(origin) + " (" +
                        std::to_string(last) + "): an old message sent again",
                    notes);
      return false;
    }
  }
  notes.claimed.push_back(UpperCase(name));
  if (candidates.empty()) {
    ShowLine(context, "Copying " + source + " to " + target);
    AttachmentMissing(context, message_path, source, name, origin);
    return true;
  }
  if (key) {
    const std::optional<FidoAddress> own = ParseFidoAddress(context.own_address);
    // A file larger than any archive the league takes is not read for its proof.
    auto holds = std::find_if(candidates.begin(), candidates.end(), [&](const std::string& c) {
      return own && NamedFileSize(c) <= static_cast<int64_t>(kMaxArchiveTotalSize) &&
             ProofHolds(key->key, key->address, *own, *carried, name, c);
    });
    if (holds == candidates.end()) {
      notes.claimed.pop_back();
      RefuseMessage(context, message_path, origin, name,
                    "its proof does not hold for " + Printable(name) +
                        (candidates.size() > 1 ? " nor for the other files of that name" : "") +
                        " (the key of " + kLinkKeysName + " is not the sender's, or the message "
                        "or archive was changed)",
                    notes);
      return false;
    }
    source = *holds;
  } else if (candidates.size() > 1 && context.archive_is_senders) {
    auto senders = std::find_if(candidates.begin(), candidates.end(), [&](const std::string& c) {
      return context.archive_is_senders(c, origin);
    });
    if (senders != candidates.end()) source = *senders;
  }
  if (BaseNameOf(source) != BaseNameOf(FindFileNoCase(context.inbound_dir, name))) {
    ShowAndLog(context, "League message " + message_path + " from " + Printable(origin) +
                            ": its archive " + Printable(name) + " came in as " +
                            Printable(BaseNameOf(source)) +
                            " (another file of that name came first): taken from there");
  }
  ShowLine(context, "Copying " + source + " to " + target);
  // INZIP holds names in capitals: another sender's archive of the same
  // name taken before (two downlinks whose archive names collide) leaves
  // this one a name of its own beside it. One without its note is what a
  // run killed while taking it left.
  if (const std::string holder = ReadSenderNote(context, UpperCase(name));
      IsPlainFile(target) && !holder.empty() && !SameFidoAddress(holder, origin)) {
    const std::string inzip = InProgramDir(context, context.inzip);
    const std::string upper = UpperCase(name);
    const size_t dot = upper.find_last_of('.');
    const std::string stem = dot == std::string::npos ? upper : upper.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : upper.substr(dot);
    std::string free_name;
    for (int k = 1; k <= 9 && free_name.empty(); ++k) {
      const std::string candidate = stem + "~" + std::to_string(k) + ext;
      if (FindFileNoCase(inzip, candidate).empty() &&
          FindFileNoCase(inzip, candidate + kSenderNote).empty())
        free_name = candidate;
    }
    if (free_name.empty()) {
      ShowAndLog(context, "League message " + message_path + " from " + Printable(origin) + ": " +
                              target + " holds an archive from " + SenderText(holder) +
                              ": left for the next run");
      notes.claimed.push_back(UpperCase(name));
      return true;
    }
    ShowAndLog(context, "League message " + message_path + " from " + Printable(origin) + ": " +
                            target + " holds an archive of that name from " +
                            SenderText(holder) + ": taken as " + inzip + free_name);
    target = inzip + free_name;
  }
  const std::string note = InProgramDir(context, context.inzip) + BaseNameOf(target) + kSenderNote;
  SetPlantedLinkAside(context, target);
  SetPlantedLinkAside(context, note);
  int rc = CopyFile(source, target);
  if (rc == 0 && ReplaceFile(note, origin, FollowLinks::kNo) != 0) {
    rc = 1;
    DeleteIfExists(target);  // taken whole with its note, or not at all
  }
  // The serial is spent once the archive is in INZIP: the same message
  // never brings it again.
  if (rc == 0 && key &&
      RecordSerial(context.program_dir, SerialKind::kTaken, key->address, carried->serial) != 0)
    rc = 1;
  if (rc != 0 && (rc == kCopyDiskFull || LastWriteFailedForRoom())) {
    // The message and its attachment stay where they are for the next night.
    ShowLine(context, OutOfRoomText(target));
    LogFatal(context, OutOfRoomText(target));
  }
  ShowLine(context, "Return Code: " + std::to_string(rc));
  Log(context, "Copying " + source + " to " + target);
  Log(context, "Return code from copy: " + std::to_string(rc));
  if (rc == 0) {
    if (taken) taken->push_back(BaseNameOf(target));
    if (context.on_taken) context.on_taken(message_path, BaseNameOf(target), origin);
    DeleteIfExists(source);
    DeleteIfExists(message_path);
    ShowLine(context, "Killing: " + message_path);
  }
  return true;
}

// At the end of a scan: the files named by refused messages that no other
// message of the scan named are set aside where they lie (NAME.BAD, ...),
// so that a forged archive neither waits in the inbound directory for ever
// nor stands in the way of the real sender's next file of that name.
void SetAsideRefusedAttachments(const MailContext& context, const ScanNotes& notes) {
  std::vector<std::string> done;
  for (const std::string& name : notes.refused) {
    if (std::find(notes.claimed.begin(), notes.claimed.end(), name) != notes.claimed.end() ||
        std::find(done.begin(), done.end(), name) != done.end())
      continue;
    done.push_back(name);
    for (const std::string& file : AttachmentCandidates(context, name)) {
      SetAsideResult aside = SetAsideDamaged(file, [](const std::string&) { return true; });
      if (aside.outcome == SetAside::kMoved)
        ShowAndLog(context, "Attachment " + file + " of a refused league message: set aside as " +
                                aside.kept_as);
    }
  }
}

// Why a message that is league mail for this BBS does not come as its
// IBBS line says, or "" when its header, its INTL line and its IBBS line
// agree on the sender and its header is addressed to this BBS.
std::string ForgedSender(const MailContext& context, const NetmailMessage& message,
                         const std::string& origin) {
  std::optional<FidoAddress> from = ParseFidoAddress(origin);
  std::optional<FidoAddress> own = ParseFidoAddress(context.own_address);
  if (!from || !own) return "its IBBS line names no sender";
  if (message.orig_net != from->net || message.orig_node != from->node)
    return "its header comes from " + std::to_string(message.orig_net) + "/" +
           std::to_string(message.orig_node) + ", not from " + Printable(origin);
  if (message.dest_net != own->net || message.dest_node != own->node)
    return "its header is addressed to " + std::to_string(message.dest_net) + "/" +
           std::to_string(message.dest_node) + ", not to this BBS";
  if (const std::string* intl = FirstLineWith(message, "\x01INTL ")) {
    std::vector<std::string> fields = Fields(intl->substr(intl->find("INTL ") + 5));
    std::optional<FidoAddress> intl_from =
        fields.size() > 1 ? ParseFidoAddress(fields[1]) : std::nullopt;
    if (!intl_from || intl_from->zone != from->zone || intl_from->net != from->net ||
        intl_from->node != from->node)
      return "its INTL line comes from " + Printable(fields.size() > 1 ? fields[1] : "") +
             ", not from " + Printable(origin);
  }
  return {};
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

// The messages of the netmail directory in the order of their files, but
// those of one sender that carry a proof in the order of their serials: a
// node catching up on several nights takes them as they were sent (the last
// taken of one archive name is the one unpacked), and no earlier night's
// message is refused as a replay for coming after a later one.
std::vector<std::pair<std::string, NetmailMessage>> MessagesInSerialOrder(
    const std::string& netmail_dir) {
  std::vector<std::pair<std::string, NetmailMessage>> messages;
  for (const std::string& file : MessageFiles(netmail_dir))
    messages.emplace_back(file, ReadMessage(netmail_dir + file));
  struct Slot {
    size_t at;
    uint64_t serial;
  };
  std::vector<std::pair<std::string, std::vector<Slot>>> by_sender;
  for (size_t i = 0; i < messages.size(); ++i) {
    const std::string* kludge = FirstLineWith(messages[i].second, "IBBS:");
    const std::optional<CarriedProof> carried = FindProof(messages[i].second);
    if (!kludge || !carried) continue;
    const std::vector<std::string> fields = Fields(*kludge);
    const std::string origin = fields.size() > 2 ? fields[2] : "";
    auto sender = std::find_if(by_sender.begin(), by_sender.end(),
                               [&](const auto& s) { return s.first == origin; });
    if (sender == by_sender.end()) sender = by_sender.insert(by_sender.end(), {origin, {}});
    sender->second.push_back({i, carried->serial});
  }
  for (auto& [origin, slots] : by_sender) {
    std::vector<Slot> sorted = slots;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Slot& a, const Slot& b) { return a.serial < b.serial; });
    std::vector<std::pair<std::string, NetmailMessage>> moved;
    for (const Slot& slot : sorted) moved.push_back(std::move(messages[slot.at]));
    for (size_t k = 0; k < slots.size(); ++k) messages[slots[k].at] = std::move(moved[k]);
  }
  return messages;
}

}  // namespace

std::string InProgramDir(const MailContext& context, const std::string& dir) {
  if (!dir.empty() && dir.front() == '/') return dir;
  return context.program_dir + dir;
}

bool ScanLeagueMail(const MailContext& context, const std::string& extension,
                    std::vector<std::string>* taken) {
  const Senders senders = ExpectedSenders(context);
  const LinkKeys keys = LoadLinkKeys(context);
  ScanNotes notes;
  const std::string door = UpperCase(context.door_name);
  bool found = false;
  for (auto& [file, message] : MessagesInSerialOrder(context.netmail_dir)) {
    const std::string path = context.netmail_dir + file;
    ClearWindow(context);
    ShowLine(context, "Message: " + file);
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
    if (std::string forged = ForgedSender(context, message, origin); !forged.empty()) {
      ShowAndLog(context, "League message " + path + " from " + Printable(origin) + ": " + forged +
                              ": left alone");
      continue;
    }
    std::string name = AttachmentName(message.subject);
    if (!PlainFileName(name)) {
      ShowAndLog(context, "League message " + path + " names no plain file to take (subject \"" +
                              Printable(message.subject) + "\"): left alone");
      continue;
    }
    if (KeptInzipName(name)) {
      ShowAndLog(context, "League message " + path + " from " + Printable(origin) + " names " +
                              name + ", a name kept for INZIP's own files: left alone");
      continue;
    }
    // A refused message is no league mail for this BBS.
    if (TakeLeagueMessage(context, path, message, name, origin, keys.For(origin), notes, taken))
      found = true;
  }
  SetAsideRefusedAttachments(context, notes);
  std::vector<std::string> set_aside;
  UnpackArchives(context, extension, &set_aside);
  // An archive refused or set aside while unpacking was not taken.
  if (taken) {
    std::erase_if(*taken, [&](const std::string& name) {
      return std::any_of(set_aside.begin(), set_aside.end(), [&](const std::string& aside) {
        return UpperCase(aside) == UpperCase(name);
      });
    });
  }
  return found;
}

namespace {

// The netmail directory as one listing shows it to a run that sends: the
// messages that have not gone yet and the number the next one gets, so
// that sending to many downlinks reads the directory once, not once per
// downlink or per message.
struct OutgoingMail {
  struct Waiting {
    std::string path;
    std::string subject;
    uint16_t dest_net = 0;
    uint16_t dest_node = 0;
  };
  std::vector<Waiting> waiting;
  int next_number = 0;
};

OutgoingMail ListOutgoingMail(const MailContext& context) {
  OutgoingMail mail;
  const std::string door = UpperCase(context.door_name);
  for (const std::string& file : MessageFiles(context.netmail_dir)) {
    const NetmailMessage m = ReadMessage(context.netmail_dir + file);
    if ((m.attribute & msg_attr::kLocal) && UpperCase(m.to) == door)
      mail.waiting.push_back({context.netmail_dir + file, m.subject, m.dest_net, m.dest_node});
  }
  mail.next_number = NextMessageNumber(context.netmail_dir);
  return mail;
}

// The message that has not gone yet (in the netmail directory, Local and
// not Sent) and already carries this attachment to this address, "" when
// there is none: a run killed after writing it, run again, packs into the
// same archive, which that message then carries.
std::string MessageWaiting(const OutgoingMail& mail, const std::string& attachment,
                           const std::string& destination) {
  const HeaderNetNode to = HeaderAddress(destination);
  for (const OutgoingMail::Waiting& m : mail.waiting) {
    if (m.subject == attachment && m.dest_net == to.net && m.dest_node == to.node) return m.path;
  }
  return {};
}

// Empties OUTFILES, keeping the directory itself; one that holds the
// program directory is never emptied.
void EmptyOutfiles(const MailContext& context) {
  const std::string outfiles = InProgramDir(context, context.outfiles);
  if (HoldsProgramDirectory(outfiles)) {
    ShowAndLog(context, outfiles + " holds the program directory: nothing deleted!!!");
    return;
  }
  EmptyDirectory(outfiles);
}

}  // namespace

namespace {

// The proof line for the message that carries `attachment` to
// `destination`, "" on a link without a key. Its serial is spent before the
// message is written, so no two messages ever carry one serial.
std::string ProofLineFor(const MailContext& context, const LinkKeys& keys,
                         const std::string& attachment, const std::string& destination) {
  const LinkKey* key = keys.For(destination);
  if (!key) return {};
  const std::optional<FidoAddress> own = ParseFidoAddress(context.own_address);
  if (!own) {
    const std::string text = "Net address " + Printable(context.own_address) +
                             " is not a whole zone:net/node address: the message to " +
                             destination + " cannot carry its proof";
    ShowLine(context, text);
    LogFatal(context, text);
  }
  const uint64_t serial = NextSerial(context.program_dir, key->address, context.clock->Now());
  const std::optional<ProofBytes> proof =
      LeagueProof(key->key, *own, key->address, serial, BaseNameOf(attachment), attachment);
  if (!proof) RunTimeError(kDosFileNotFound);
  if (int err = RecordSerial(context.program_dir, SerialKind::kSent, key->address, serial))
    RunTimeError(err);
  return ProofLine(serial, *proof);
}

// SendLeagueFiles; with `packed`, the path of an archive already packed from
// the same OUTFILES, whose copy serves under this archive name (packed anew
// only when the copy fails). Gives the attachment's path.
std::string SendArchive(const MailContext& context, const LinkKeys& keys,
                        const std::string& archive_name, bool delete_outgoing, bool crash,
                        const std::string& destination, const std::string& packed,
                        OutgoingMail* outgoing = nullptr) {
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
  SetPlantedLinkAside(context, attachment);
  if (packed.empty() || (packed != attachment && CopyFile(packed, attachment) != 0)) {
    int rc = RunProgram("PKZIP", {attachment, outfiles + "*.*"},
                        [&](std::string_view text) { ShowProgramOutput(context, text); });
    ExplainMissingProgram(context, "PKZIP", rc);
    // zip's "error writing to a file" and "disk full": OUTFILES stays.
    if (rc == kZipWriteError || rc == kZipDiskFull)
      Explain(context, OutOfRoomText("PKZIP's " + attachment));
    if (rc != 0) ProgramFailed(context, "Error on PKZIP.EXE.  Error Code: ", rc);
  }
  if (delete_outgoing) EmptyOutfiles(context);
  if (!IsPlainFile(attachment)) {
    ShowLine(context, attachment + " doesn't exist!");
    LogFatal(context, attachment + " doesn't exist!");
  }
  const std::string proof = ProofLineFor(context, keys, attachment, destination);
  OutgoingMail listed;
  if (outgoing == nullptr) {
    listed = ListOutgoingMail(context);
    outgoing = &listed;
  }
  if (const std::string waiting = MessageWaiting(*outgoing, attachment, destination);
      waiting.empty()) {
    const std::string path =
        WriteLeagueMessage(context, attachment, destination, crash, proof, &outgoing->next_number);
    const HeaderNetNode to = HeaderAddress(destination);
    outgoing->waiting.push_back({path, attachment, to.net, to.node});
  } else if (!proof.empty()) {
    // The archive was packed again: the waiting message's proof is renewed with it.
    NetmailMessage m = LeagueMessage(context, attachment, destination, crash);
    AddProofLine(m, proof);
    const std::vector<uint8_t> bytes = EncodeMessage(m);
    if (int err = ReplaceFile(waiting, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                        bytes.size())))
      RunTimeError(err);
  }
  return attachment;
}

}  // namespace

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
    if (!ForgedSender(context, message, fields[2]).empty()) continue;
    std::string name = AttachmentName(message.subject);
    if (!PlainFileName(name) || KeptInzipName(name)) continue;
    // The k-th message naming an archive has its file when the inbound holds
    // k copies of it (the mailer's later ones under NAME.1, ...).
    size_t earlier = 0;
    for (const WaitingLeagueMessage& w : waiting) earlier += UpperCase(w.attachment) == UpperCase(name);
    const size_t copies = AttachmentCandidates(context, name).size();
    waiting.push_back({path, name, fields[2], copies > earlier});
  }
  return waiting;
}

void SendLeagueFiles(const MailContext& context, const std::string& archive_name,
                     bool delete_outgoing, bool crash, const std::string& destination) {
  const LinkKeys keys = LoadLinkKeys(context);
  SendArchive(context, keys, archive_name, delete_outgoing, crash, destination, {});
}

namespace {

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::vector<RouteLine> ParseRoutes(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<RouteLine> routes;
  int number = 0;
  while (!text.empty()) {
    // A line ends at CR, LF or CR LF.
    size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
      text = {};
    } else {
      text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
    }
    ++number;
    std::string content = Trimmed(line);
    if (content.empty() || content.front() == ';') continue;
    std::vector<std::string> fields = SplitOn(content, ';');
    fields.resize(std::max<size_t>(fields.size(), 3));
    RouteLine route{Trimmed(fields[0]), Trimmed(fields[1]), UpperCase(Trimmed(fields[2])) == "C",
                    number, {}};
    if (!ParseFidoAddress(route.address)) {
      route.error = "net address " + Printable(route.address) + " is not in the zone:net/node form";
    } else if (!PlainFileName(route.archive)) {
      route.error = "archive name \"" + Printable(route.archive) + "\" is not a plain file name";
    }
    routes.push_back(std::move(route));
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
  const std::vector<RouteLine> routes = ParseRoutes(text);
  // Every line is checked before anything goes, so a bad line stops the
  // day's sending whole instead of after some downlinks.
  for (const RouteLine& route : routes) {
    if (route.error.empty()) continue;
    const std::string error =
        "ROUTE.CFG line " + std::to_string(route.line) + ": " + route.error + "!!!";
    ShowLine(context, std::string(kErrorMark) + "  ERROR:  " + error);
    LogFatal(context, error);
  }
  // Every downlink gets the same OUTFILES: packed for the first, copied for the others.
  const LinkKeys keys = LoadLinkKeys(context);
  std::vector<RouteLine> sent;
  std::string packed;
  OutgoingMail outgoing = ListOutgoingMail(context);
  for (const RouteLine& route : routes) {
    packed = SendArchive(context, keys, route.archive + "." + extension, false, route.crash,
                         route.address, packed, &outgoing);
    sent.push_back(route);
  }
  EmptyOutfiles(context);
  return sent;
}

namespace {

// Moves an archive of INZIP aside (NAME.BAD, NAME.BA1, ...: never over an
// earlier one) with its sender note, and logs why.
void SetArchiveAside(const MailContext& context, const std::string& name,
                     const std::string& sender, const std::string& why) {
  const std::string inzip = InProgramDir(context, context.inzip);
  SetAsideResult aside = SetAsideDamaged(inzip + name, [](const std::string&) { return true; });
  const std::string head = "Archive " + Printable(name) + " from " + SenderText(sender) + " " + why;
  if (aside.outcome != SetAside::kMoved && aside.error != 0) {
    // It stays, and its note with it: the next run refuses it again.
    ShowAndLog(context, head + ": could not be set aside (DOS error " +
                            std::to_string(aside.error) + "), left as " + inzip + name);
    return;
  }
  const std::string kept = aside.outcome == SetAside::kMoved ? aside.kept_as : inzip + name;
  ShowAndLog(context, head + ": set aside as " + kept);
  DeleteIfExists(SenderNotePath(context, name));
}

// The plain files of a folder, by name.
std::vector<std::string> PlainFiles(const std::string& dir) {
  std::vector<std::string> files;
  std::vector<DirectoryEntry> entries;
  if (!ListEntries(dir, entries)) return files;
  for (const DirectoryEntry& entry : entries)
    if (entry.kind == EntryKind::kFile) files.push_back(entry.name);
  return files;
}

// Puts an unpacked file into INFILES whole, replacing one of its name.
int Install(const std::string& from, const std::string& to) {
  std::string bytes;
  if (int err = ReadWholeFile(from, bytes)) return err;
  return ReplaceFile(to, bytes, FollowLinks::kNo);
}

}  // namespace

void UnpackArchives(const MailContext& context, const std::string& extension,
                    std::vector<std::string>* set_aside) {
  const std::string inzip = InProgramDir(context, context.inzip);
  const std::string infiles = InProgramDir(context, context.infiles);
  const std::string unpack_prefix = kUnpackPrefix + std::to_string(CurrentProcessId()) + "-";
  RemoveLeftovers(inzip, {kUnpackPrefix});
  // A note whose archive is gone is what a run killed after unpacking left.
  for (const std::string& name : MatchingNames(inzip, std::string("*") + kSenderNote)) {
    const std::string archive = name.substr(0, name.size() - std::string(kSenderNote).size());
    if (FindFileNoCase(inzip, archive).empty()) DeleteIfExists(inzip + name);
  }
  for (const std::string& name : MatchingNames(inzip, "*." + extension)) {
    if (!IsPlainFile(inzip + name)) continue;
    const std::string sender = ReadSenderNote(context, name);
    if (std::string bounds = ArchiveFileOutOfBounds(inzip + name); !bounds.empty()) {
      SetArchiveAside(context, name, sender, "is refused: " + bounds);
      if (set_aside) set_aside->push_back(name);
      continue;
    }
    std::string staging;
    if (int err = MakeUniqueDirectory(inzip + unpack_prefix, staging)) RunTimeError(err);
    staging += "/";
    int rc = RunProgram("PKUNZIP", {"-o", inzip + name, staging},
                        [&](std::string_view text) { ShowProgramOutput(context, text); });
    // PKUNZIP's own code 2 (unzip's "error in the archive") is a damaged
    // archive, not a packer that is missing.
    if ((rc == kProgramNotFound && LocateProgram("PKUNZIP").empty()) || rc == kProgramCannotRun) {
      DeleteTree(staging);
      ExplainMissingProgram(context, "PKUNZIP", rc);
      ProgramFailed(context, "Error on PKUNZIP.EXE.  Error Code = ", rc);
    }
    if (rc == kUnzipDiskFull) {
      // No room to unpack it is no fault of the archive: it stays in INZIP,
      // its note with it, for the next night.
      DeleteTree(staging);
      ShowLine(context, OutOfRoomText("PKUNZIP's files of " + inzip + name));
      Log(context, "Error on PKUNZIP.EXE.  Error Code = " + std::to_string(rc));
      LogFatal(context, OutOfRoomText("PKUNZIP's files of " + inzip + name));
    }
    if (rc != 0) {
      // One damaged archive must not stop the others, nor every later night.
      ShowLine(context, std::string(kErrorMark) + "  ERROR:  Errorcode:= " + std::to_string(rc));
      Log(context, "Error on PKUNZIP.EXE.  Error Code = " + std::to_string(rc));
      SetArchiveAside(context, name, sender, "could not be unpacked");
      if (set_aside) set_aside->push_back(name);
      DeleteTree(staging);
      continue;
    }
    UnpackedArchive unpacked{name, sender, staging, PlainFiles(staging)};
    UnpackReview review;
    if (context.review_unpacked) {
      review = context.review_unpacked(unpacked);
    } else {
      review.install = unpacked.files;
    }
    if (!review.refusal.empty()) {
      SetArchiveAside(context, name, sender, "is refused: " + review.refusal);
      if (set_aside) set_aside->push_back(name);
      DeleteTree(staging);
      continue;
    }
    for (const std::string& file : review.install) {
      SetPlantedLinkAside(context, infiles + file);
      if (int err = Install(staging + file, infiles + file)) {
        DeleteTree(staging);
        if (LastWriteFailedForRoom()) LogFatal(context, OutOfRoomText(infiles + file));
        RunTimeError(err);
      }
    }
    DeleteTree(staging);
    DeleteIfExists(inzip + name);
    DeleteIfExists(SenderNotePath(context, name));
  }
}

}  // namespace vek
