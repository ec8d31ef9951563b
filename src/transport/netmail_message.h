// Stored netmail messages (*.MSG): a 190-byte header and NUL-terminated text,
// the form a FidoNet tosser reads from and writes to the netmail directory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/process/clock.h"
#include "transport/mail_context.h"

namespace vek {

constexpr size_t kMessageHeaderSize = 190;
constexpr int kMaxMessageLines = 99;
constexpr size_t kMaxSubject = 71;  // the longest subject the league writes

// Header attribute bits.
namespace msg_attr {
constexpr uint16_t kPrivate = 0x0001;
constexpr uint16_t kCrash = 0x0002;
constexpr uint16_t kFileAttached = 0x0010;
constexpr uint16_t kKillSent = 0x0080;
constexpr uint16_t kLocal = 0x0100;
constexpr uint16_t kHold = 0x0200;
}  // namespace msg_attr

struct NetmailMessage {
  std::string from;     // up to 35 characters
  std::string to;       // up to 35
  std::string subject;  // up to 72
  std::string date;     // up to 19, "DD Mon YY  HH:MM:SS"
  uint16_t dest_node = 0;
  uint16_t orig_node = 0;
  uint16_t cost = 0;
  uint16_t orig_net = 0;
  uint16_t dest_net = 0;
  uint16_t reply_to = 0;
  uint16_t attribute = 0;
  uint16_t next_reply = 0;
  // The text lines as read or to be written. When written, each line's
  // bytes go out as they stand, and a line that does not end with CR is
  // followed by one blank; then one NUL ends the text.
  std::vector<std::string> lines;

  bool operator==(const NetmailMessage&) const = default;
};

// The message date form: "05 Jan 01  09:07:03".
std::string MessageDate(const DateTime& now);

// The stored bytes of a message (times read 1; zones and points 0).
std::vector<uint8_t> EncodeMessage(const NetmailMessage& message);
// A message from its stored bytes: header strings up to their first NUL,
// text lines split at CR (LF and soft returns 8Dh dropped), wrapped at 79
// characters, at most 98 lines plus an error line.
NetmailMessage DecodeMessage(std::span<const uint8_t> bytes);

// Reads a stored message; one that cannot be opened reads as an empty
// message from "DELETED".
NetmailMessage ReadMessage(const std::string& path);

// The *.MSG files (any case) of the netmail directory, by message number.
std::vector<std::string> MessageFiles(const std::string& netmail_dir);

// The largest number among the names of the *.MSG files (any case) in the
// directory; 0 when there is none.
int HighestMessageNumber(const std::string& netmail_dir);
// The number a new message gets there: one above the highest, and never 1,
// which tossers keep as their high-water mark and never send.
int NextMessageNumber(const std::string& netmail_dir);

// The league message for one transfer archive (`archive_path` its full path,
// case kept), before it is written.
NetmailMessage LeagueMessage(const MailContext& context, const std::string& archive_path,
                             const std::string& destination, bool crash);

// A subject holds the attachment's whole path or nothing: a cut path would
// name no file. A longer path is shown and logged as fatal.
void CheckAttachmentPath(const MailContext& context, const std::string& archive_path);

// Writes the league message as the next "<n>.msg" of the netmail directory,
// with the link's proof line (league_auth.h) when one is given. The archive
// path is checked first (CheckAttachmentPath). Returns the message file's
// path. With `next_number` (above 0), the numbering starts there instead of
// listing the directory, and it is left one above the number taken: a run
// that writes many messages lists the directory once.
std::string WriteLeagueMessage(const MailContext& context, const std::string& archive_path,
                               const std::string& destination, bool crash,
                               const std::string& proof_line = {}, int* next_number = nullptr);

// Puts a proof line among a league message's kludges, after its TID line.
void AddProofLine(NetmailMessage& message, const std::string& proof_line);

}  // namespace vek
