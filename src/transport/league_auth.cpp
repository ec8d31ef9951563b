/*
 * Ties a league mail archive to a link key shared by two systems, and keeps the serial numbers of
 * such mails. Keys come from a text file in the program directory, one address and key to a line.
 * For sending, an HMAC-SHA-256 over both addresses, the serial, the archive's name and its bytes
 * is written into a message line; for receiving, that line is found and the same value computed
 * again. The last serials sent and taken are kept for each address in a second text file. Checking
 * a proof and recording its serial are separate calls.
 */
#include "transport/league_auth.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/files/ascii_case.h"
#include "platform/files/files.h"
#include "platform/guards/private_file.h"
#include "text/format.h"
#include "transport/mail_output.h"

namespace vek {
namespace {

constexpr std::string_view kProofKludge = "\x01VOAUTH:";
// What the proof covers starts with this, so that a proof made for
// anything else never passes for a league message's.
constexpr std::string_view kProofDomain = "VOIBBS league mail 1\n";
constexpr size_t kPiece = 49152;

// The static runs sodium_init once, on first use. It returns 1 when the library was already set
// up, hence the test for >= 0.
void InitSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) std::abort();  // libsodium cannot work on this machine
}

// Returns views, so `text` must outlive them. CR LF is one line end, and empty lines are kept so
// that ParseLinkKeys can number lines by counting.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
  }
  return lines;
}

bool ReadHexKey(std::string_view hex, LinkKeyBytes& key) {
  if (hex.size() != 2 * kLinkKeySize) return false;
  // Characters are checked before decoding, so separators are refused instead of being left to the
  // decoder.
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  size_t length = 0;
  return sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &length,
                        nullptr) == 0 &&
         length == kLinkKeySize;
}

std::optional<uint64_t> ReadSerial(std::string_view text) {
  // Nineteen digits reach at most 9999999999999999999, which fits an unsigned 64-bit number, so
  // the sum below cannot overflow.
  if (text.empty() || text.size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

const char* KindWord(SerialKind kind) { return kind == SerialKind::kSent ? "sent" : "taken"; }

}  // namespace

// A point of 0 is left out, so "1:2/3.0" and "1:2/3" give one text. The proof covers this text,
// which makes the spelling of an address irrelevant to it.
std::string AddressText(const FidoAddress& a) {
  std::string text = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" +
                     std::to_string(a.node);
  if (a.point != 0) text += "." + std::to_string(a.point);
  return text;
}

// Each set wipes the keys it holds, so a copy of a set wipes its own.
LinkKeys::~LinkKeys() {
  for (LinkKey& k : keys) sodium_memzero(k.key.data(), k.key.size());
}

// Null when the address does not parse or has no key. The pointer leads into `keys` and holds only
// while that vector is unchanged.
const LinkKey* LinkKeys::For(std::string_view address) const {
  const std::optional<FidoAddress> a = ParseFidoAddress(address);
  if (!a) return nullptr;
  for (const LinkKey& k : keys)
    if (k.address == *a) return &k;
  return nullptr;
}

// A faulty line is noted and skipped while good ones are kept, so one pass reports all faults.
// Empty lines and those starting with ";" or "#" still count, which keeps the reported numbers in
// step with the file.
LinkKeys ParseLinkKeys(std::string_view text) {
  InitSodium();
  LinkKeys parsed;
  int number = 0;
  for (std::string_view line : Lines(text)) {
    ++number;
    const std::vector<std::string_view> words = BlankSeparatedWords(line);
    if (words.empty() || words.front().front() == ';' || words.front().front() == '#') continue;
    const std::string where = std::string(kLinkKeysName) + " line " + std::to_string(number);
    const std::optional<FidoAddress> address = ParseFidoAddress(words.front());
    LinkKey key;
    // The fault never quotes the key's text: a key cut or mistyped is still most of a secret.
    if (!address || words.size() != 2 || !ReadHexKey(words[1], key.key)) {
      parsed.faults.push_back(where +
                              " is not an address (zone:net/node) and a key of 64 hexadecimal "
                              "digits");
      sodium_memzero(key.key.data(), key.key.size());
      continue;
    }
    key.address = *address;
    key.line = number;
    // The first key for an address stands and a later one is a fault. Parsed addresses are
    // compared, so "1:2/3" and "1:2/3.0" clash.
    if (const LinkKey* earlier = parsed.For(AddressText(*address))) {
      parsed.faults.push_back(where + " gives " + AddressText(*address) + " a second key (line " +
                              std::to_string(earlier->line) + " has one)");
      sodium_memzero(key.key.data(), key.key.size());
      continue;
    }
    parsed.keys.push_back(key);
    // The set has its own copy by now; the local one is wiped here as on the two paths that skip a
    // line.
    sodium_memzero(key.key.data(), key.key.size());
  }
  return parsed;
}

LinkKeys ReadLinkKeys(const std::string& program_dir) {
  const std::string path = FindFileNoCase(program_dir, kLinkKeysName);
  // Without the file the set is empty and has no faults, which differs from a file that cannot be
  // read.
  if (path.empty()) return {};
  std::string text;
  unsigned mode = 0;
  // Something under the name that is no readable file is a fault, never "no keys".
  const int err = ReadFileWithMode(path, text, mode);
  LinkKeys keys;
  if (err == 0) keys = ParseLinkKeys(text);
  // The text spells out the same keys, so it is wiped once they are decoded.
  sodium_memzero(text.data(), text.size());
  // These fields are set after the parse, because assigning its result replaces the whole object.
  keys.present = true;
  keys.mode = mode;
  keys.read_error = err;
  if (err != 0) {
    keys.faults.insert(keys.faults.begin(), std::string(kLinkKeysName) +
                                                " cannot be read (DOS error " +
                                                std::to_string(err) + ")");
  } else if (OpenToOthers(mode)) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%03o", mode & 0777u);
    // A fault of the file as a whole goes in front of those of single lines.
    keys.faults.insert(keys.faults.begin(),
                       std::string(kLinkKeysName) + " holds the league's link keys but its group "
                       "or others may use it (mode " + octal + "): chmod 600 " + kLinkKeysName);
  }
  return keys;
}

LinkKeys LoadLinkKeys(const MailContext& context) {
  LinkKeys keys = ReadLinkKeys(context.program_dir);
  if (!keys.faults.empty()) {
    // Stops before the last fault, which is kept for LogFatal; the others have to be shown and
    // logged ahead of it.
    for (size_t i = 0; i + 1 < keys.faults.size(); ++i) {
      ShowLine(context, keys.faults[i] + "!!!");
      Log(context, keys.faults[i] + "!!!");
    }
    ShowLine(context, keys.faults.back() + "!!!");
    LogFatal(context, keys.faults.back() + "!!!");
  }
  return keys;
}

// Gives nothing when the archive cannot be opened or a read fails, so part of a file never yields
// a proof. `from` and `to` are not interchangeable: both sides must pass the sender first.
std::optional<ProofBytes> LeagueProof(const LinkKeyBytes& key, const FidoAddress& from,
                                      const FidoAddress& to, uint64_t serial,
                                      std::string_view archive_name,
                                      const std::string& archive_path) {
  InitSodium();
  PieceReader archive;
  if (archive.Open(archive_path) != 0) return std::nullopt;
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key.data(), key.size());
  // A line feed closes each field, so bytes cannot move between neighbours: serial 12 with name
  // "3A" differs from serial 1 with name "23A". The name is upper-cased so that a change of case
  // on the way does not matter.
  const std::string head = std::string(kProofDomain) + AddressText(from) + "\n" +
                           AddressText(to) + "\n" + std::to_string(serial) + "\n" +
                           UpperCase(archive_name) + "\n";
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(head.data()),
                                head.size());
  std::vector<unsigned char> piece(kPiece);
  // The archive is fed in piece by piece and never held whole; the size of the pieces has no
  // effect on the result.
  for (;;) {
    const std::ptrdiff_t n = archive.Read(piece.data(), piece.size());
    if (n < 0) {
      // The state is derived from the key, so it is wiped on this exit as well as on the normal
      // one.
      sodium_memzero(&state, sizeof state);
      return std::nullopt;
    }
    if (n == 0) break;
    crypto_auth_hmacsha256_update(&state, piece.data(), static_cast<size_t>(n));
  }
  ProofBytes proof{};
  crypto_auth_hmacsha256_final(&state, proof.data());
  sodium_memzero(&state, sizeof state);
  return proof;
}

// The base64 text contains no blanks, so FindProof can split the line into exactly two words after
// the marker. Both must use the same base64 variant.
std::string ProofLine(uint64_t serial, const ProofBytes& proof) {
  InitSodium();
  char text[sodium_base64_ENCODED_LEN(kProofSize, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(text, sizeof text, proof.data(), proof.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return std::string(kProofKludge) + " " + std::to_string(serial) + " " + text + "\n\r";
}

bool IsProofLine(std::string_view line) { return line.starts_with(kProofKludge); }

// The first proof line decides: if it is malformed the result is nothing, and later lines are not
// tried.
std::optional<CarriedProof> FindProof(const NetmailMessage& message) {
  InitSodium();
  for (const std::string& line : message.lines) {
    if (!IsProofLine(line)) continue;
    const std::vector<std::string_view> words = BlankSeparatedWords(std::string_view(line).substr(kProofKludge.size()));
    if (words.size() != 2) return std::nullopt;
    const std::optional<uint64_t> serial = ReadSerial(words[0]);
    if (!serial) return std::nullopt;
    CarriedProof carried;
    carried.serial = *serial;
    size_t length = 0;
    // With no end pointer given, libsodium fails on characters left over after the base64 text;
    // the length test then refuses a proof that is too short.
    if (sodium_base642bin(carried.proof.data(), carried.proof.size(), words[1].data(),
                          words[1].size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        length != kProofSize)
      return std::nullopt;
    return carried;
  }
  return std::nullopt;
}

bool ProofHolds(const LinkKeyBytes& key, const FidoAddress& from, const FidoAddress& to,
                const CarriedProof& carried, std::string_view archive_name,
                const std::string& archive_path) {
  const std::optional<ProofBytes> proof =
      LeagueProof(key, from, to, carried.serial, archive_name, archive_path);
  // sodium_memcmp takes equally long wherever the bytes differ, so its timing does not show how
  // many matched. An archive that cannot be read counts as a failed proof.
  return proof && sodium_memcmp(proof->data(), carried.proof.data(), kProofSize) == 0;
}

// Packs the time as YYYYMMDDhhmmss, so a later time is a larger number: 5 March 2024, 14:07:09
// gives 20240305140709.
uint64_t SerialStamp(const DateTime& w) {
  return ((((static_cast<uint64_t>(w.year) * 100 + static_cast<uint64_t>(w.month)) * 100 +
            static_cast<uint64_t>(w.day)) * 100 + static_cast<uint64_t>(w.hour)) * 100 +
          static_cast<uint64_t>(w.minute)) * 100 + static_cast<uint64_t>(w.second);
}

// 0 means that no serial is recorded, while nothing means that the file could not be read; callers
// must keep the two apart.
std::optional<uint64_t> LastSerial(const std::string& program_dir, SerialKind kind,
                                   const FidoAddress& address) {
  std::string text;
  if (const int err = ReadWholeFile(program_dir + kLinkSerialsName, text); err != 0)
    return err == kDosFileNotFound ? std::optional<uint64_t>(0) : std::nullopt;
  uint64_t last = 0;
  for (std::string_view line : Lines(text)) {
    const std::vector<std::string_view> words = BlankSeparatedWords(line);
    if (words.size() != 3 || words[0] != KindWord(kind)) continue;
    const std::optional<FidoAddress> a = ParseFidoAddress(words[1]);
    const std::optional<uint64_t> serial = ReadSerial(words[2]);
    // The highest serial counts, wherever its line stands in the file.
    if (a && serial && *a == address) last = std::max(last, *serial);
  }
  return last;
}

// Rewrites the file without the earlier entries for this kind and address, then adds the new one;
// other lines that are not blank are kept as they are. The serial is not compared with the one it
// replaces.
int RecordSerial(const std::string& program_dir, SerialKind kind, const FidoAddress& address,
                 uint64_t serial) {
  std::string text;
  if (const int err = ReadWholeFile(program_dir + kLinkSerialsName, text);
      err != 0 && err != kDosFileNotFound)  // not found: none yet, a new file
    return err;
  std::string kept;
  for (std::string_view line : Lines(text)) {
    const std::vector<std::string_view> words = BlankSeparatedWords(line);
    if (words.size() == 3 && words[0] == KindWord(kind)) {
      const std::optional<FidoAddress> a = ParseFidoAddress(words[1]);
      if (a && *a == address) continue;  // replaced below
    }
    if (!words.empty()) kept += std::string(line) + "\r\n";
  }
  kept += std::string(KindWord(kind)) + " " + AddressText(address) + " " + std::to_string(serial) +
          "\r\n";
  return ReplaceFile(program_dir + kLinkSerialsName, kept, FollowLinks::kNo);
}

// Normally the time stamp, but one above the last serial sent when the clock stands still or goes
// back: a second mail at 20240305140709 gets 20240305140710. Nothing is recorded here, so the
// number must be passed to RecordSerial before the next one is asked for.
uint64_t NextSerial(const std::string& program_dir, const FidoAddress& address,
                    const DateTime& now) {
  return std::max(SerialStamp(now), LastSerial(program_dir, SerialKind::kSent, address).value_or(0) + 1);
}

}  // namespace vek
