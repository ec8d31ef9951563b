#include "transport/netmail_message.h"

#include <algorithm>
#include <cstdio>

#include "platform/files/ascii_case.h"
#include "platform/files/file_resolver.h"
#include "platform/files/files.h"
#include "platform/guards/link_guard.h"
#include "platform/guards/work_dirs.h"
#include "platform/process/program_end.h"
#include "transport/fido_address.h"
#include "transport/mail_output.h"

namespace vek {
namespace {

// Header layout: offset and size of each field.
constexpr size_t kFromAt = 0, kFromSize = 36;
constexpr size_t kToAt = 36, kToSize = 36;
constexpr size_t kSubjectAt = 72, kSubjectSize = 72;
constexpr size_t kDateAt = 144, kDateSize = 20;
constexpr size_t kTimesReadAt = 164;
constexpr size_t kDestNodeAt = 166;
constexpr size_t kReplyToAt = 184;

constexpr size_t kNameChars = 35;
constexpr size_t kDateChars = 19;
constexpr size_t kWrapAt = 79;
constexpr size_t kWrapBlankFrom = 61;  // a blank at this position or later takes the wrap
constexpr char kCr = '\r', kLf = '\n';
constexpr uint8_t kSoftReturn = 0x8D;
constexpr uint16_t kLeagueCost = 11;
constexpr char kTooManyLines[] = "<Error: Too many lines in message>";

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A header string: its characters (cut so that one NUL always follows) and
// NULs to the end of the field.
void PutField(std::vector<uint8_t>& out, const std::string& text, size_t field) {
  size_t n = std::min(text.size(), field - 1);
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  out.insert(out.end(), field - n, uint8_t{0});
}

void PutWord(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// The field's characters up to its first NUL, at most `chars` of them;
// whatever follows the NUL is ignored. Missing bytes read as NULs.
std::string GetField(std::span<const uint8_t> bytes, size_t at, size_t field, size_t chars) {
  std::string text;
  for (size_t i = at; i < at + field && i < bytes.size() && bytes[i] != 0; ++i)
    text.push_back(static_cast<char>(bytes[i]));
  if (text.size() > chars) text.resize(chars);
  return text;
}

uint16_t GetWord(std::span<const uint8_t> bytes, size_t at) {
  uint16_t lo = at < bytes.size() ? bytes[at] : 0;
  uint16_t hi = at + 1 < bytes.size() ? bytes[at + 1] : 0;
  return static_cast<uint16_t>(lo | (hi << 8));
}

// Splits the message text into lines as a reader shows them, fed in pieces
// as the file is read, so that a damaged file of any size costs no more
// memory than its first 99 lines. A new line is begun only when a
// character arrives for it, so a text that ends with CR has no empty last
// line.
class TextSplitter {
 public:
  // Takes the next bytes of the text; false once the text is complete
  // (its NUL, or the line that would be the 99th), when the rest is not read.
  bool Feed(std::span<const uint8_t> text) {
    for (uint8_t byte : text) {
      if (done_) break;
      Take(byte);
    }
    return !done_;
  }
  std::vector<std::string> Lines() && { return std::move(lines_); }

 private:
  void Take(uint8_t byte) {
    if (byte == 0) {
      done_ = true;
      return;
    }
    if (byte == kLf || byte == kSoftReturn) return;
    if (next_line_) {
      next_line_ = false;
      if (!BeginLine({})) return;
    }
    if (byte == kCr) {
      next_line_ = true;
      return;
    }
    std::string& line = lines_.back();
    line.push_back(static_cast<char>(byte));
    if (line.size() < kWrapAt) return;
    size_t blank = line.rfind(' ');
    if (blank != std::string::npos && blank + 1 >= kWrapBlankFrom) {
      std::string carried = line.substr(blank + 1);
      line.resize(blank);
      if (!carried.empty()) {
        BeginLine(std::move(carried));
        return;
      }
    }
    next_line_ = true;
  }

  // Begins a line holding `carried`; false when that would be line 99,
  // which takes the error text and ends the text.
  bool BeginLine(std::string carried) {
    if (lines_.size() == kMaxMessageLines - 1) {
      lines_.emplace_back(kTooManyLines);
      done_ = true;
      return false;
    }
    lines_.push_back(std::move(carried));
    return true;
  }

  std::vector<std::string> lines_ = std::vector<std::string>(1);
  bool next_line_ = false;  // the next character goes to a new line
  bool done_ = false;
};

// The number a message file's name stands for: the characters before the
// first ".", or their leading digits; 0 when there are none.
int NumberOfName(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  long value = 0;
  for (char c : stem) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > 0x7FFFFFFE) return 0;  // no usable number
  }
  return static_cast<int>(value);
}

// Writes the bytes to a file that no tosser picks up (no .msg name), then
// links it to "<n>.msg", taking the next number when another program has
// just written that one, so a tosser never sees a half-written message.
// `next_number`, when above 0, is where the numbering starts (a caller that
// writes many messages knows it from one listing); it is left one above the
// number taken.
std::string StoreMessage(const MailContext& context, const std::vector<uint8_t>& bytes,
                         int* next_number = nullptr) {
  const std::string& netmail_dir = context.netmail_dir;
  // With the mode the umask gives: readable by a tosser running as another user.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::string temp;
  // The temporary name carries this process's id, so the league utility can
  // tell one a killed run left from one being written.
  if (int err = WriteUniqueFile(
          netmail_dir + ".vek-message-" + std::to_string(CurrentProcessId()) + "-", text, temp)) {
    // No room for the message: what it was to carry stays for the next night.
    if (LastWriteFailedForRoom()) LogFatal(context, OutOfRoomText("a message in " + netmail_dir));
    RunTimeError(err);
  }
  const int first = next_number != nullptr && *next_number > 0 ? std::max(*next_number, 2)
                                                                : NextMessageNumber(netmail_dir);
  for (int number = first;; ++number) {
    std::string path = netmail_dir + std::to_string(number) + ".msg";
    bool taken = false;
    int err = LinkNewName(temp, path, taken);
    if (err == 0) {
      RemoveFile(temp);
      if (next_number != nullptr) *next_number = number + 1;
      return path;
    }
    if (!taken) {
      RemoveFile(temp);
      RunTimeError(err);
    }
  }
}

}  // namespace

std::string MessageDate(const DateTime& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", now.day % 100,
                kMonths[std::clamp(now.month, 1, 12) - 1], now.year % 100, now.hour % 100,
                now.minute % 100, now.second % 100);
  return text;
}

std::vector<uint8_t> EncodeMessage(const NetmailMessage& m) {
  std::vector<uint8_t> out;
  out.reserve(kMessageHeaderSize + 256);
  PutField(out, m.from, kFromSize);
  PutField(out, m.to, kToSize);
  PutField(out, m.subject, kSubjectSize);
  PutField(out, m.date, kDateSize);
  PutWord(out, 1);  // times read
  for (uint16_t word : {m.dest_node, m.orig_node, m.cost, m.orig_net, m.dest_net})
    PutWord(out, word);
  out.insert(out.end(), 8, uint8_t{0});  // zones and points
  for (uint16_t word : {m.reply_to, m.attribute, m.next_reply}) PutWord(out, word);
  for (const std::string& line : m.lines) {
    out.insert(out.end(), line.begin(), line.end());
    if (line.empty() || line.back() != kCr) out.push_back(' ');
  }
  out.push_back(0);
  return out;
}

namespace {

// The header fields of a message from its first bytes (missing bytes read
// as NULs).
NetmailMessage DecodeHeader(std::span<const uint8_t> bytes) {
  NetmailMessage m;
  m.from = GetField(bytes, kFromAt, kFromSize, kNameChars);
  m.to = GetField(bytes, kToAt, kToSize, kNameChars);
  m.subject = GetField(bytes, kSubjectAt, kSubjectSize, kSubjectSize);
  m.date = GetField(bytes, kDateAt, kDateSize, kDateChars);
  uint16_t* words[] = {&m.dest_node, &m.orig_node, &m.cost, &m.orig_net, &m.dest_net};
  for (size_t i = 0; i < 5; ++i) *words[i] = GetWord(bytes, kDestNodeAt + 2 * i);
  m.reply_to = GetWord(bytes, kReplyToAt);
  m.attribute = GetWord(bytes, kReplyToAt + 2);
  m.next_reply = GetWord(bytes, kReplyToAt + 4);
  static_assert(kTimesReadAt + 2 == kDestNodeAt);
  return m;
}

}  // namespace

NetmailMessage DecodeMessage(std::span<const uint8_t> bytes) {
  NetmailMessage m = DecodeHeader(bytes);
  TextSplitter text;
  if (bytes.size() > kMessageHeaderSize) text.Feed(bytes.subspan(kMessageHeaderSize));
  m.lines = std::move(text).Lines();
  return m;
}

NetmailMessage ReadMessage(const std::string& path) {
  NetmailMessage deleted;
  deleted.from = "DELETED";
  // A FIFO or a device under a message's name reads as a file that cannot
  // be opened.
  PieceReader file;
  if (file.Open(path) != 0) return deleted;
  // The header, then the text piece by piece up to its end: whatever lies
  // beyond is never read.
  std::vector<uint8_t> header;
  TextSplitter text;
  uint8_t buffer[8192];
  bool more = true;
  while (more) {
    std::ptrdiff_t n = file.Read(buffer, sizeof buffer);
    if (n < 0) return deleted;
    if (n == 0) break;
    std::span<const uint8_t> piece(buffer, static_cast<size_t>(n));
    size_t to_header = std::min(piece.size(), kMessageHeaderSize - header.size());
    header.insert(header.end(), piece.begin(),
                  piece.begin() + static_cast<std::ptrdiff_t>(to_header));
    more = text.Feed(piece.subspan(to_header));
  }
  NetmailMessage m = DecodeHeader(header);
  m.lines = std::move(text).Lines();
  return m;
}

std::vector<std::string> MessageFiles(const std::string& netmail_dir) {
  std::vector<std::string> names = MatchingNames(netmail_dir, "*.MSG");
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return NumberOfName(a) < NumberOfName(b);
  });
  return names;
}

int HighestMessageNumber(const std::string& netmail_dir) {
  int highest = 0;
  for (const std::string& name : MatchingNames(netmail_dir, "*.MSG"))
    highest = std::max(highest, NumberOfName(name));
  return highest;
}

int NextMessageNumber(const std::string& netmail_dir) {
  return std::max(HighestMessageNumber(netmail_dir) + 1, 2);
}

NetmailMessage LeagueMessage(const MailContext& context, const std::string& archive_path,
                             const std::string& destination, bool crash) {
  NetmailMessage m;
  m.from = m.to = context.door_name.substr(0, kNameChars);
  m.subject = archive_path;
  m.date = MessageDate(context.clock->Now());
  HeaderNetNode to = HeaderAddress(destination);
  HeaderNetNode from = HeaderAddress(context.own_address);
  m.dest_net = to.net;
  m.dest_node = to.node;
  m.orig_net = from.net;
  m.orig_node = from.node;
  m.cost = kLeagueCost;
  m.attribute = msg_attr::kPrivate | msg_attr::kFileAttached | msg_attr::kKillSent |
                msg_attr::kLocal | (crash ? msg_attr::kCrash : msg_attr::kHold);
  const std::string addresses = destination + " " + context.own_address + " ";
  m.lines = {
      "\x01IBBS: " + addresses + "\n\r",
      "\x01INTL " + addresses + "\n\r",
      "\001FLAGS DIR KFS\n\r",
      "\x01TID: IBBS / " + UpperCase(context.door_name) + "\n\r",
      "InterBBS Score File(s) for " + context.door_name,
  };
  return m;
}

void CheckAttachmentPath(const MailContext& context, const std::string& archive_path) {
  if (archive_path.size() <= kMaxSubject) return;
  const std::string text = "Attachment path " + archive_path + " is longer than " +
                           std::to_string(kMaxSubject) +
                           " characters: move the league directories to a shorter path";
  ShowLine(context, text);
  LogFatal(context, text);
}

void AddProofLine(NetmailMessage& message, const std::string& proof_line) {
  auto tid = std::find_if(message.lines.begin(), message.lines.end(),
                          [](const std::string& line) { return line.starts_with("\x01TID"); });
  message.lines.insert(tid == message.lines.end() ? tid : tid + 1, proof_line);
}

std::string WriteLeagueMessage(const MailContext& context, const std::string& archive_path,
                               const std::string& destination, bool crash,
                               const std::string& proof_line, int* next_number) {
  CheckAttachmentPath(context, archive_path);
  NetmailMessage message = LeagueMessage(context, archive_path, destination, crash);
  if (!proof_line.empty()) AddProofLine(message, proof_line);
  return StoreMessage(context, EncodeMessage(message), next_number);
}

}  // namespace vek
