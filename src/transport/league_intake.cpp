#include "transport/league_intake.h"

#include <algorithm>
#include <optional>
#include <span>

#include "platform/files/ascii_case.h"
#include "platform/files/files.h"
#include "platform/guards/work_dirs.h"
#include "transport/fido_address.h"
#include "transport/file_moves.h"
#include "transport/league_auth.h"
#include "transport/league_mail_parts.h"
#include "transport/league_routes.h"
#include "transport/mail_output.h"
#include "transport/netmail_message.h"
#include "transport/programs.h"
#include "transport/zip_listing.h"

namespace vek {
namespace {

using league_mail::IsPlainFile;
using league_mail::kSenderNote;
using league_mail::ReadRouteFile;
using league_mail::ReadSenderNote;
using league_mail::SenderText;
using league_mail::SetPlantedLinkAside;
using league_mail::ShowAndLog;

constexpr int64_t kAttachmentWaitSeconds = 7 * 24 * 60 * 60;
constexpr int kCopyDiskFull = 98;      // CopyFile's "disk full"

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

// True for a name INZIP keeps for its own files: a peer's attachment of a
// sender note's name would say who sent another archive, one of a set-aside
// name would replace what an earlier night kept for the sysop.
bool KeptInzipName(const std::string& name) {
  return UpperCase(name).ends_with(kSenderNote) || IsSetAsideName(name);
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

// A proof of `key`'s sender that holds for one of the files that may be the
// attachment `name`.
std::vector<std::string>::const_iterator HoldingCandidate(
    const MailContext& context, const LinkKey& key, const CarriedProof& carried,
    const std::string& name, const std::vector<std::string>& candidates) {
  const std::optional<FidoAddress> own = ParseFidoAddress(context.own_address);
  // A file larger than any archive the league takes is not read for its proof.
  return std::find_if(candidates.begin(), candidates.end(), [&](const std::string& c) {
    return own && NamedFileSize(c) <= static_cast<int64_t>(kMaxArchiveTotalSize) &&
           ProofHolds(key.key, key.address, *own, carried, name, c);
  });
}

// The later messages of this scan (`later`, in the scan's order) from
// `origin` naming the attachment `name`: the first whose proof, with a serial
// above `serial`, holds for a file here; nullptr when none does. The sender
// packed that archive again under its name before the earlier message's
// file left (a hold downlink that missed nights gets one file for them all),
// so the earlier message's proof holds for no file that came.
const std::string* LaterMessageWithTheFile(
    const MailContext& context, const LinkKey& key, uint64_t serial, const std::string& name,
    const std::string& origin, const std::vector<std::string>& candidates,
    std::span<const std::pair<std::string, NetmailMessage>> later) {
  for (const auto& [file, message] : later) {
    const std::string* kludge = FirstLineWith(message, "IBBS:");
    const std::optional<CarriedProof> carried = FindProof(message);
    if (!kludge || !carried || carried->serial <= serial) continue;
    const std::vector<std::string> fields = Fields(*kludge);
    if (fields.size() < 3 || !SameFidoAddress(fields[2], origin) ||
        UpperCase(AttachmentName(message.subject)) != UpperCase(name))
      continue;
    if (HoldingCandidate(context, key, *carried, name, candidates) != candidates.end())
      return &file;
  }
  return nullptr;
}

// Takes one message that is league mail for this BBS from the right sender:
// the attachment is copied into INZIP with a note of its sender beside it,
// then the attachment and the message are deleted. On a link with a key the
// message must carry a proof that holds for one of the files that may be
// its attachment, with a serial above the last taken from that sender.
bool TakeLeagueMessage(const MailContext& context, const std::string& message_path,
                       const NetmailMessage& message, const std::string& name,
                       const std::string& origin, const LinkKey* key, ScanNotes& notes,
                       std::vector<std::string>* taken,
                       std::span<const std::pair<std::string, NetmailMessage>> later) {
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
    const std::optional<uint64_t> last_taken =
        LastSerial(context.program_dir, SerialKind::kTaken, key->address);
    if (!last_taken) {
      // Without the last serial taken no replay is told apart: nothing is
      // taken, and the message waits for the next night.
      const std::string text = context.program_dir + kLinkSerialsName +
                               " cannot be read: league mail from " + Printable(origin) +
                               " is not taken";
      ShowLine(context, text);
      LogFatal(context, text);
    }
    const uint64_t last = *last_taken;
    if (carried->serial <= last) {
      // The very message a run killed after taking it left behind.
      if (carried->serial == last && IsPlainFile(target) &&
          SameFidoAddress(ReadSenderNote(context, UpperCase(name)), origin)) {
        // Its file too, when the run was killed before deleting that.
        if (auto holds = HoldingCandidate(context, *key, *carried, name, candidates);
            holds != candidates.end())
          DeleteIfExists(*holds);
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
    auto holds = HoldingCandidate(context, *key, *carried, name, candidates);
    if (holds == candidates.end()) {
      notes.claimed.pop_back();
      if (const std::string* newer = LaterMessageWithTheFile(context, *key, carried->serial, name,
                                                            origin, candidates, later)) {
        // Nothing of it is lost: the later message brings the archive.
        ShowAndLog(context, "League message " + message_path + " from " + Printable(origin) +
                                ": its archive " + Printable(name) +
                                " was packed again by its sender before it came; the later "
                                "message " + context.netmail_dir + *newer +
                                " brings it: deleted");
        DeleteIfExists(message_path);
        ShowLine(context, "Killing: " + message_path);
        return true;
      }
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
      RecordSerial(context.program_dir, SerialKind::kTaken, key->address, carried->serial) != 0) {
    rc = 1;
    DeleteIfExists(target);  // taken with its serial recorded, or not at all
    DeleteIfExists(note);
  }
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

bool ScanLeagueMail(const MailContext& context, const std::string& extension,
                    std::vector<std::string>* taken) {
  const Senders senders = ExpectedSenders(context);
  const LinkKeys keys = LoadLinkKeys(context);
  ScanNotes notes;
  const std::string door = UpperCase(context.door_name);
  bool found = false;
  const std::vector<std::pair<std::string, NetmailMessage>> messages =
      MessagesInSerialOrder(context.netmail_dir);
  for (size_t at = 0; at < messages.size(); ++at) {
    const auto& [file, message] = messages[at];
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
    if (TakeLeagueMessage(context, path, message, name, origin, keys.For(origin), notes, taken,
                          std::span(messages).subspan(at + 1)))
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

}  // namespace vek
