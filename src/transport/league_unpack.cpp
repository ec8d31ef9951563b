#include "transport/league_unpack.h"

#include "platform/files/ascii_case.h"
#include "platform/files/files.h"
#include "platform/guards/work_dirs.h"
#include "transport/file_moves.h"
#include "transport/league_mail_parts.h"
#include "transport/league_routes.h"
#include "transport/mail_output.h"
#include "transport/programs.h"
#include "transport/zip_listing.h"

namespace vek {
namespace {

using league_mail::ExplainMissingProgram;
using league_mail::IsPlainFile;
using league_mail::kProgramCannotRun;
using league_mail::kSenderNote;
using league_mail::ProgramFailed;
using league_mail::ReadSenderNote;
using league_mail::SenderNotePath;
using league_mail::SenderText;
using league_mail::SetPlantedLinkAside;
using league_mail::ShowAndLog;
using league_mail::ShowProgramOutput;

// The folder an archive is unpacked into, named with the process's id.
constexpr char kUnpackPrefix[] = ".unpack-";
constexpr int kUnzipDiskFull = 50;  // unzip's "disk full" (a file-size limit too)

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
