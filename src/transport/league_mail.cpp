#include "transport/league_mail.h"

#include <optional>

#include "platform/files/ascii_case.h"
#include "platform/files/files.h"
#include "platform/guards/work_dirs.h"
#include "transport/fido_address.h"
#include "transport/file_moves.h"
#include "transport/league_auth.h"
#include "transport/league_mail_parts.h"
#include "transport/mail_output.h"
#include "transport/netmail_message.h"
#include "transport/programs.h"

namespace vek {
namespace {

using league_mail::ExplainMissingProgram;
using league_mail::IsPlainFile;
using league_mail::ProgramFailed;
using league_mail::ReadRouteFile;
using league_mail::SetPlantedLinkAside;
using league_mail::ShowAndLog;
using league_mail::ShowProgramOutput;

constexpr int kZipWriteError = 14;     // zip's "error writing to a file"
constexpr int kZipDiskFull = 50;       // zip's "disk full"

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
    if (int err = ReplaceFile(waiting,
                              std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                               bytes.size()),
                              FollowLinks::kNo))
      RunTimeError(err);
  }
  return attachment;
}

}  // namespace

void SendLeagueFiles(const MailContext& context, const std::string& archive_name,
                     bool delete_outgoing, bool crash, const std::string& destination) {
  const LinkKeys keys = LoadLinkKeys(context);
  SendArchive(context, keys, archive_name, delete_outgoing, crash, destination, {});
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

}  // namespace vek
