/*
 * Checks the link keys, the proofs carried in netmail and the serial numbers that together
 * authenticate league files. Key texts are parsed first, then a proof is made, put into a message,
 * encoded, decoded and verified again. The last tests work on the key file and the serials file
 * themselves, since permissions, links and unreadable files decide whether a job may go on.
 */
#include "transport/league_auth.h"

#include <sys/stat.h>

#include "transport/mail_fixture.h"

namespace vek::test {
namespace {

// 64 hexadecimal digits make 32 bytes of 0xAA, the value the parsed key is compared with.
const std::string kKeyHex(64, 'a');

// The parse result is dereferenced unchecked, so the text must be a valid address.
FidoAddress Address(const char* text) { return *ParseFidoAddress(text); }

TEST(LeagueAuth, KeyLinesAreReadAndFaultsNeverQuoteAKey) {
  // The length is right, but the last character is not a hexadecimal digit.
  const std::string second = std::string(63, '1') + "z";
  LinkKeys keys = ParseLinkKeys("; the league's links\r\n\r\n1:100/2 " + kKeyHex + "\r\n" +
                                "# a comment\n1:100/3 " + second + "\n1:100/2.0 " + kKeyHex +
                                "\n1:100 " + kKeyHex + "\n1:100/4 " + kKeyHex + " x\n");
  ASSERT_EQ(keys.keys.size(), 1u);
  EXPECT_EQ(keys.keys[0].line, 3);
  LinkKeyBytes expected;
  expected.fill(0xAA);
  EXPECT_EQ(keys.keys[0].key, expected);
  ASSERT_NE(keys.For("1:100/2"), nullptr);
  // A link whose line is at fault has no key at all.
  EXPECT_EQ(keys.For("1:100/3"), nullptr);
  const std::vector<std::string> faults = {
      "VOIBBS.KEY line 5 is not an address (zone:net/node) and a key of 64 hexadecimal digits",
      "VOIBBS.KEY line 6 gives 1:100/2 a second key (line 3 has one)",
      "VOIBBS.KEY line 7 is not an address (zone:net/node) and a key of 64 hexadecimal digits",
      "VOIBBS.KEY line 8 is not an address (zone:net/node) and a key of 64 hexadecimal digits",
  };
  EXPECT_EQ(keys.faults, faults);
}

class LeagueAuthFiles : public MailTest {};

TEST_F(LeagueAuthFiles, AProofHoldsOnlyForItsKeyAddressesSerialNameAndBytes) {
  const std::string archive = Path("bbs/OUTZIP/11002.VO");
  WriteFile(archive, std::string("PK\x03\x04 the archive's bytes", 24));
  LinkKeyBytes key;
  key.fill(7);
  const FidoAddress from = Address("1:100/2"), to = Address("1:100/1");
  const uint64_t serial = 20010105090703;
  // The proof is made for the name in small letters and checked below in capitals, so the name's
  // case must not matter.
  const std::optional<ProofBytes> proof = LeagueProof(key, from, to, serial, "11002.vo", archive);
  ASSERT_TRUE(proof);
  NetmailMessage message;
  message.lines = {"\x01IBBS: 1:100/1 1:100/2 \n\r", "\x01TID: IBBS / VEK OIL\n\r", "text"};
  AddProofLine(message, ProofLine(serial, *proof));
  ASSERT_EQ(message.lines.size(), 4u);
  // The proof line goes in behind the control lines, which start with \x01, and before the message
  // text.
  EXPECT_TRUE(IsProofLine(message.lines[2]));
  // As a tosser leaves it: read back from the stored bytes.
  const std::vector<uint8_t> bytes = EncodeMessage(message);
  const std::optional<CarriedProof> carried = FindProof(DecodeMessage(bytes));
  ASSERT_TRUE(carried);
  EXPECT_EQ(carried->serial, serial);
  EXPECT_TRUE(ProofHolds(key, from, to, *carried, "11002.VO", archive));

  LinkKeyBytes other = key;
  // One bit in the last byte is enough, which shows that the key counts to its end.
  other[31] ^= 1;
  EXPECT_FALSE(ProofHolds(other, from, to, *carried, "11002.VO", archive));
  // From here each check changes a single input, so a refusal can only come from that one.
  EXPECT_FALSE(ProofHolds(key, Address("1:100/3"), to, *carried, "11002.VO", archive));
  EXPECT_FALSE(ProofHolds(key, from, Address("1:100/3"), *carried, "11002.VO", archive));
  EXPECT_FALSE(ProofHolds(key, from, to, *carried, "11003.VO", archive));
  CarriedProof later = *carried;
  ++later.serial;
  EXPECT_FALSE(ProofHolds(key, from, to, later, "11002.VO", archive));
  // The archive is rewritten only now because the checks above need its first contents. It grows
  // by one byte.
  WriteFile(archive, std::string("PK\x03\x04 the archive's bytes!", 25));
  EXPECT_FALSE(ProofHolds(key, from, to, *carried, "11002.VO", archive));
  // An archive that cannot be found makes the proof fail instead of ending the program.
  EXPECT_FALSE(ProofHolds(key, from, to, *carried, "11002.VO", Path("bbs/OUTZIP/NONE.VO")));

  // A line that is not a proof's form carries none.
  for (const char* bad : {"\x01VOAUTH: 12", "\x01VOAUTH: x AAAA", "\x01VOAUTH: 1 AAAA"}) {
    NetmailMessage m;
    m.lines = {bad};
    EXPECT_FALSE(FindProof(m)) << bad;
  }
}

TEST_F(LeagueAuthFiles, AKeyFileOthersMayUseIsAFaultAndAJobStopsOnIt) {
  const std::string path = Path("bbs/VOIBBS.KEY");
  WriteFile(path, "1:100/1 " + kKeyHex + "\r\n");
  // The mode is set explicitly so that the result does not depend on the umask of the test run.
  chmod(path.c_str(), 0600);
  EXPECT_TRUE(ReadLinkKeys(context.program_dir).faults.empty());
  EXPECT_NE(ReadLinkKeys(context.program_dir).For("1:100/1"), nullptr);
  chmod(path.c_str(), 0640);
  // ReadLinkKeys only reports faults in its result; LoadLinkKeys logs them and ends the program
  // with code 2. Read permission for the group is already enough.
  EXPECT_EQ(EndCode([&] { LoadLinkKeys(context); }), 2);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0],
            "VOIBBS.KEY holds the league's link keys but its group or others may use it (mode "
            "640): chmod 600 VOIBBS.KEY!!!");
  EXPECT_EQ(log[0].find(kKeyHex), std::string::npos);
  // No file: no keys, no fault; a directory under its name is one.
  std::filesystem::remove(path);
  const LinkKeys none = ReadLinkKeys(context.program_dir);
  // This flag tells a missing file from one that is there but holds no keys.
  EXPECT_FALSE(none.present);
  EXPECT_TRUE(none.faults.empty());
  std::filesystem::create_directory(path);
  const LinkKeys odd = ReadLinkKeys(context.program_dir);
  ASSERT_EQ(odd.faults.size(), 1u);
  EXPECT_EQ(odd.faults[0], "VOIBBS.KEY cannot be read (DOS error 2)");
}

TEST_F(LeagueAuthFiles, SerialsGrowPerLinkAndKind) {
  const std::string& dir = context.program_dir;
  const FidoAddress hub = Address("1:100/1"), other = Address("1:100/3");
  const DateTime now{2001, 1, 5, 9, 7, 3, 0};
  // The stamp is the date and time as decimal digits, year first, so a later moment is always a
  // larger number.
  EXPECT_EQ(SerialStamp(now), 20010105090703u);
  EXPECT_EQ(NextSerial(dir, hub, now), 20010105090703u);
  ASSERT_EQ(RecordSerial(dir, SerialKind::kSent, hub, 20010105090703u), 0);
  // The same second again, or a clock set back: one above the last sent.
  EXPECT_EQ(NextSerial(dir, hub, now), 20010105090704u);
  // NextSerial records nothing itself: it gives the same number as the call before, since only
  // RecordSerial moves the last sent serial.
  EXPECT_EQ(NextSerial(dir, hub, DateTime{2000, 12, 31, 0, 0, 0, 0}), 20010105090704u);
  EXPECT_EQ(NextSerial(dir, other, now), 20010105090703u);
  ASSERT_EQ(RecordSerial(dir, SerialKind::kTaken, Address("1:100/1.0"), 5), 0);
  // 1:100/1.0 and 1:100/1 are one link, so 9 replaces the 5 just recorded and the file keeps one
  // line for it.
  ASSERT_EQ(RecordSerial(dir, SerialKind::kTaken, hub, 9), 0);
  EXPECT_EQ(LastSerial(dir, SerialKind::kTaken, hub), 9u);
  EXPECT_EQ(LastSerial(dir, SerialKind::kSent, hub), 20010105090703u);
  EXPECT_EQ(LastSerial(dir, SerialKind::kTaken, other), 0u);
  EXPECT_EQ(*ReadFile(dir + kLinkSerialsName),
            "sent 1:100/1 20010105090703\r\ntaken 1:100/1 9\r\n");
}

TEST_F(LeagueAuthFiles, TheSerialsFileIsNeitherWipedNorWrittenThroughALink) {
  const std::string& dir = context.program_dir;
  const FidoAddress hub = Address("1:100/1");
  // Not there: none yet.
  EXPECT_EQ(LastSerial(dir, SerialKind::kTaken, hub), std::optional<uint64_t>(0));
  // There but unreadable (a link to itself reads as DOS error 3): no
  // serial, and no update that would write it anew without the other
  // links' serials.
  std::filesystem::create_symlink(kLinkSerialsName, dir + kLinkSerialsName);
  EXPECT_EQ(LastSerial(dir, SerialKind::kTaken, hub), std::nullopt);
  EXPECT_EQ(RecordSerial(dir, SerialKind::kTaken, hub, 9), 3);
  EXPECT_TRUE(std::filesystem::is_symlink(dir + kLinkSerialsName));
  // A link planted to another file is replaced, its target kept.
  std::filesystem::remove(dir + kLinkSerialsName);
  ASSERT_EQ(ReplaceFile(dir + "victim", "keep me\r\n"), 0);
  std::filesystem::create_symlink(dir + "victim", dir + kLinkSerialsName);
  // The update puts a new file under the name and does not write through the link.
  ASSERT_EQ(RecordSerial(dir, SerialKind::kTaken, hub, 9), 0);
  EXPECT_EQ(*ReadFile(dir + "victim"), "keep me\r\n");
  EXPECT_FALSE(std::filesystem::is_symlink(dir + kLinkSerialsName));
}

}  // namespace
}  // namespace vek::test
