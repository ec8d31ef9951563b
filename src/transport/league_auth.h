// Authenticated league mail. The two BBSs of a link share a secret key (on
// the host one per downlink, on a node the hub's), kept in VOIBBS.KEY in the
// program directory, one "address key" line per link, the key 64
// hexadecimal digits (32 bytes); the file must be its owner's only (mode
// 600), and no key is ever logged or shown.
//
// The sender puts a proof into every league message it writes to a keyed
// link, in a kludge line that software not knowing it passes over:
//   ^AVOAUTH: <serial> <proof>
// where the proof is HMAC-SHA256 (libsodium) under the link's key over the
// sender's and receiver's addresses, the serial, the archive's name and the
// archive's bytes, in URL-safe base64 without padding. The serial grows
// with every message on a link (the sender's clock as YYYYMMDDHHMMSS, or
// one above the last it sent when that is higher); the receiver takes a
// message only when its serial is above the last one it took from that
// sender, so an old message sent again is refused. Both ends keep those
// serials in LINKSEQ.TXT beside VOIBBS.KEY ("sent <address> <serial>",
// "taken <address> <serial>").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/clock.h"
#include "transport/fido_address.h"
#include "transport/mail_context.h"
#include "transport/netmail_message.h"

namespace vek {

inline constexpr const char* kLinkKeysName = "VOIBBS.KEY";
inline constexpr const char* kLinkSerialsName = "LINKSEQ.TXT";
inline constexpr size_t kLinkKeySize = 32;
inline constexpr size_t kProofSize = 32;
using LinkKeyBytes = std::array<uint8_t, kLinkKeySize>;
using ProofBytes = std::array<uint8_t, kProofSize>;

// "zone:net/node", or "zone:net/node.point" for a point.
std::string AddressText(const FidoAddress& address);

struct LinkKey {
  FidoAddress address;
  LinkKeyBytes key{};
  int line = 0;  // its line in VOIBBS.KEY
};

// What VOIBBS.KEY holds. Keys are wiped when it goes.
class LinkKeys {
 public:
  LinkKeys() = default;
  LinkKeys(const LinkKeys&) = delete;
  LinkKeys& operator=(const LinkKeys&) = delete;
  LinkKeys(LinkKeys&&) = default;
  LinkKeys& operator=(LinkKeys&&) = default;
  ~LinkKeys();

  bool present = false;  // the file is there
  unsigned mode = 0;     // its permission bits
  int read_error = 0;    // a DOS error number when it is there but cannot be read
  std::vector<LinkKey> keys;
  // What is wrong with it, one text per fault (never a key's digits): its
  // mode, a line that is not an address and a key, an address given twice.
  std::vector<std::string> faults;

  // The key of the link to `address`; null when it has none.
  const LinkKey* For(std::string_view address) const;
};

// The lines of a VOIBBS.KEY text: blank lines and lines starting with ";"
// or "#" are skipped; every other line is an address and a key of 64
// hexadecimal digits, separated by blanks.
LinkKeys ParseLinkKeys(std::string_view text);

// The program directory's VOIBBS.KEY as it stands (no file: no keys, no
// fault). A file its group or others may read or write is a fault.
LinkKeys ReadLinkKeys(const std::string& program_dir);

// For a job: the keys, after every fault of the file has been shown and
// logged as fatal (exit code 2).
LinkKeys LoadLinkKeys(const MailContext& context);

// The proof of one league message (empty when the archive cannot be read).
std::optional<ProofBytes> LeagueProof(const LinkKeyBytes& key, const FidoAddress& from,
                                      const FidoAddress& to, uint64_t serial,
                                      std::string_view archive_name,
                                      const std::string& archive_path);

// The kludge line that carries a proof, as a message line is written.
std::string ProofLine(uint64_t serial, const ProofBytes& proof);

// The proof a message carries: its first "^AVOAUTH:" line, read; nothing
// when it has none or it does not read as a serial and a proof.
struct CarriedProof {
  uint64_t serial = 0;
  ProofBytes proof{};
};
std::optional<CarriedProof> FindProof(const NetmailMessage& message);
// True when a message line is a proof line (well formed or not).
bool IsProofLine(std::string_view line);

// True when the carried proof is the one the key gives for this message
// and archive (compared in constant time).
bool ProofHolds(const LinkKeyBytes& key, const FidoAddress& from, const FidoAddress& to,
                const CarriedProof& carried, std::string_view archive_name,
                const std::string& archive_path);

// The serial stamp of a moment: YYYYMMDDHHMMSS as a number.
uint64_t SerialStamp(const DateTime& when);

// LINKSEQ.TXT: the last serial sent to, or taken from, an address (0 when
// none; nothing when the file is there but cannot be read), and its update
// (0 or a DOS error number; a file that cannot be read is left as it is).
enum class SerialKind { kSent, kTaken };
std::optional<uint64_t> LastSerial(const std::string& program_dir, SerialKind kind,
                                   const FidoAddress& address);
int RecordSerial(const std::string& program_dir, SerialKind kind, const FidoAddress& address,
                 uint64_t serial);

// The serial of the next message to `address`: the clock's stamp, or one
// above the last sent when that is higher (an unreadable LINKSEQ.TXT then
// fails its RecordSerial).
uint64_t NextSerial(const std::string& program_dir, const FidoAddress& address,
                    const DateTime& now);

}  // namespace vek
