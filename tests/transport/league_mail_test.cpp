/*
 * Drives league mail through a scratch directory tree: messages go in under netmail and their
 * archives under inbound, a scan moves accepted archives to INZIP, and unpacking carries their
 * files on to INFILES. Sending runs the other way, from OUTFILES through an archive in OUTZIP to a
 * new message in netmail. The league tests share the fixture's context, log and window text, so
 * they change the context before the call it should influence and check directories and log lines
 * afterwards. The extension passed to the scan matters: "ZZ" leaves .VO archives in INZIP to be
 * looked at, while "VO" unpacks them in the same call. Parsing of the route file is tested on
 * plain text, without the fixture.
 */
#include "transport/league_mail.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "mail_fixture.h"
#include "platform/process/child_process.h"
#include "transport/fido_address.h"
#include "transport/league_auth.h"
#include "transport/programs.h"

namespace vek {
namespace {

// The defaults describe a message the scan accepts once HOST.VO is in inbound, so a test names
// just the fields it changes. Designated initializers must follow declaration order: moving a
// field here can stop the tests that set it from compiling.
struct Incoming {
  std::string to = "Vek Oil";
  std::string destination = "1:100/2";
  std::string origin = "1:100/1";
  std::string tid = "\x01TID: IBBS / VEK OIL\r";  // "" for none
  std::string subject = "C:\\VEKOIL\\OUTZIP\\HOST.VO";
  bool kludge = true;
  std::string proof = "";          // a proof line; "" for none
  std::string intl = "";           // the INTL line's origin; "" for no INTL line
  // Only net and node get into the message header, so "2:100/9" is stored as 100/9 and its zone is
  // lost.
  std::string header_origin = "";  // the header's net/node; "" for the IBBS origin's
  std::string header_destination = "";
};

class LeagueMailTest : public test::MailTest {
 protected:
  // Writes the message as netmail/<number>.msg, replacing one that an earlier loop round left
  // under that number. With kludge false the IBBS line is dropped, but origin and destination
  // still fill the header.
  void PutMessage(int number, const Incoming& in) {
    NetmailMessage m;
    m.from = "Vek Oil";
    m.to = in.to;
    m.subject = in.subject;
    HeaderNetNode from = HeaderAddress(in.header_origin.empty() ? in.origin : in.header_origin);
    HeaderNetNode to =
        HeaderAddress(in.header_destination.empty() ? in.destination : in.header_destination);
    m.orig_net = from.net;
    m.orig_node = from.node;
    m.dest_net = to.net;
    m.dest_node = to.node;
    // Destination comes before origin, as in the IBBS line below. Swapped, the line would show
    // this BBS's own address where the sender's belongs.
    if (!in.intl.empty()) m.lines.push_back("\x01INTL " + in.destination + " " + in.intl + " \r");
    if (in.kludge) m.lines.push_back("\x01IBBS: " + in.destination + " " + in.origin + " \r");
    if (!in.tid.empty()) m.lines.push_back(in.tid);
    m.lines.push_back("InterBBS Score File(s) for Vek Oil");
    if (!in.proof.empty()) AddProofLine(m, in.proof);
    // The string is built from the byte range, not from a C string, so zero bytes in the encoded
    // message do not cut it short.
    std::vector<uint8_t> bytes = EncodeMessage(m);
    WriteFile(Path("netmail/" + std::to_string(number) + ".msg"),
              std::string(bytes.begin(), bytes.end()));
  }

  // A zip archive holding the entries (name, contents) exactly as named.
  void MakeZip(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& entries) {
    // Python's zipfile writes entry names such as "../x" or an absolute path as given, which the
    // hostile archives below need. With -c, sys.argv[1] is the archive path, and the name and
    // contents pairs start at index 2.
    std::vector<std::string> argv{"/usr/bin/python3", "-c",
                                  "import sys, zipfile\n"
                                  "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                  "    for i in range(2, len(sys.argv), 2):\n"
                                  "        z.writestr(sys.argv[i], sys.argv[i + 1])\n",
                                  path};
    for (const auto& [name, contents] : entries) {
      argv.push_back(name);
      argv.push_back(contents);
    }
    // ASSERT_EQ returns from the function it stands in, so this helper has to stay void. On
    // failure the calling test goes on, with the failure recorded.
    ASSERT_EQ(RunChild(argv, nullptr).exit_code, 0);
  }

  std::string Bbs(const std::string& name) const { return Path("bbs/" + name); }
};

// Each case departs from the accepted default in one respect. The taken ones show what is
// tolerated: the to name in any case, a missing TID line, a point of 0, and a subject path in
// either DOS or Linux form, of which the last component counts.
TEST_F(LeagueMailTest, TakesLeagueMailForThisBbsOnly) {
  struct Case {
    const char* name;
    Incoming in;
    bool taken;
  } cases[] = {
      {"to name in another case", {.to = "VEK OIL"}, true},
      {"no TID line", {.tid = ""}, true},
      {"origin with point 0", {.origin = "1:100/1.0"}, true},
      {"Linux path in the subject", {.subject = "/home/bbs/OUTZIP/HOST.VO"}, true},
      {"TID of another program", {.tid = "\x01TID: CrashMail II/Linux 1.7\r"}, false},
      {"no league kludge", {.kludge = false}, false},
      {"another to name", {.to = "Sysop"}, false},
      {"another destination", {.destination = "1:100/3"}, false},
      {"origin not the hub", {.origin = "1:100/9"}, false},
      {"origin missing", {.origin = ""}, false},
      {"INTL origin as the IBBS line", {.intl = "1:100/1"}, true},
      {"INTL origin another zone", {.intl = "3:100/1"}, false},
      {"header from another node", {.header_origin = "2:100/9"}, false},
      {"header to another node", {.header_destination = "1:100/7"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "ZZ" leaves a taken archive in INZIP, so the directory is emptied or the next refused case
    // would find the last round's HOST.VO there. The message and the inbound file are simply
    // overwritten.
    std::filesystem::remove_all(Path("bbs/INZIP"));
    std::filesystem::create_directories(Path("bbs/INZIP"));
    PutMessage(5, c.in);
    WriteFile(Path("inbound/HOST.VO"), "archive");
    // For these cases the result equals taken, but true does not prove that a copy arrived:
    // AFailedCopyKeepsTheMessageAndItsAttachment also gets true, with nothing copied.
    EXPECT_EQ(ScanLeagueMail(context, "ZZ"), c.taken);
    EXPECT_EQ(Exists(Path("netmail/5.msg")), !c.taken);
    EXPECT_EQ(Exists(Path("inbound/HOST.VO")), !c.taken);
    EXPECT_EQ(ReadFile(Bbs("INZIP/HOST.VO")),
              c.taken ? std::optional<std::string>("archive") : std::nullopt);
  }
  // These checks look back over the whole loop, so the log must not be cleared between cases.
  EXPECT_TRUE(Logged("League message " + Path("netmail/5.msg") +
                     " from 1:100/9 is not from the hub 1:100/1: left alone"));
  EXPECT_TRUE(
      Logged("League message " + Path("netmail/5.msg") +
             " from 1:100/1: its INTL line comes from 3:100/1, not from 1:100/1: left alone"));
  EXPECT_TRUE(Logged("League message " + Path("netmail/5.msg") +
                     " from 1:100/1: its header comes from 100/9, not from 1:100/1: left alone"));
  EXPECT_TRUE(
      Logged("League message " + Path("netmail/5.msg") +
             " from 1:100/1: its header is addressed to 100/7, not to this BBS: left alone"));
}

TEST_F(LeagueMailTest, TheHostTakesMailOnlyFromItsDownlinks) {
  context.own_address = context.hub_address = "1:100/1";
  WriteFile(Bbs("ROUTE.CFG"), "; downlinks\r\n1:100/2;NODE2;C\r\n1:100/3;NODE3;H\r\n");
  PutMessage(2, {.destination = "1:100/1", .origin = "1:100/3", .subject = "NODE3.VO"});
  PutMessage(3, {.destination = "1:100/1", .origin = "1:100/7", .subject = "NODE7.VO"});
  WriteFile(Path("inbound/NODE3.VO"), "3");
  WriteFile(Path("inbound/NODE7.VO"), "7");
  EXPECT_TRUE(ScanLeagueMail(context, "ZZ"));
  EXPECT_EQ(Names(Bbs("INZIP")), (std::vector<std::string>{"NODE3.VO", "NODE3.VO.FROM"}));
  // The .FROM file beside an archive holds the bare sender address, without a line end. Unpacking
  // reports the sender from it; without one the log says "from an unknown sender".
  EXPECT_EQ(ReadFile(Bbs("INZIP/NODE3.VO.FROM")), "1:100/3");
  EXPECT_EQ(Names(Path("netmail")), (std::vector<std::string>{"3.msg"}));
  EXPECT_TRUE(Logged("League message " + Path("netmail/3.msg") +
                     " from 1:100/7 is not from a downlink listed in ROUTE.CFG: left alone"));
}

TEST_F(LeagueMailTest, SubjectsNeverReachOutsideTheInboundDirectory) {
  // Files the subjects point at, outside the inbound directory.
  WriteFile(Path("etc/passwd"), "root");
  WriteFile(Path("passwd"), "root");
  WriteFile(Path("secret"), "key");
  // The name lies inside inbound but the target lies outside it, so checking the name alone would
  // let the contents of secret through.
  std::filesystem::create_symlink(Path("secret"), Path("inbound/LINKED.VO"));
  // Besides paths that climb or start at the root, the list has a subject whose last component is
  // empty ("C:\IN\"), the bare "..", a link, and a name with a control character.
  const char* subjects[] = {"../../etc/passwd", "/etc/passwd",          "..",
                            "C:\\IN\\",         "../inbound/LINKED.VO", "BAD\x01NAME.VO"};
  for (const char* subject : subjects) {
    SCOPED_TRACE(subject);
    // Cleared for each subject, so the check for a non-empty log proves that this very subject was
    // reported and not an earlier one.
    log.clear();
    PutMessage(2, {.subject = subject});
    ScanLeagueMail(context, "ZZ");
    EXPECT_TRUE(Exists(Path("netmail/2.msg")));
    EXPECT_TRUE(Names(Bbs("INZIP")).empty());
    EXPECT_FALSE(log.empty());
  }
  EXPECT_EQ(ReadFile(Path("etc/passwd")), "root");
  EXPECT_EQ(ReadFile(Path("passwd")), "root");
  EXPECT_EQ(ReadFile(Path("secret")), "key");
  EXPECT_TRUE(Exists(Path("inbound/LINKED.VO")));
}

// Message 3 stands between two whose files are missing, so taking it shows that a missing file
// does not end the scan. Messages 2 and 4 differ in age: the fresh one keeps waiting, the one past
// the limit is set aside.
TEST_F(LeagueMailTest, AMissingAttachmentKeepsItsMessageAndTheScanGoesOn) {
  PutMessage(2, {.subject = "GONE.VO"});
  PutMessage(3, {.subject = "HOST.VO"});
  PutMessage(4, {.subject = "LOST.VO"});
  WriteFile(Path("inbound/HOST.VO"), "archive");
  // Message 4 has waited for its file for more than seven days.
  std::filesystem::last_write_time(Path("netmail/4.msg"),
                                   std::filesystem::file_time_type::clock::now() -
                                       std::chrono::hours(24 * 8));
  // The message's age spans a real file time and the fixture's clock, so that clock is set to the
  // present local time. Message 4 then comes out eight days old and message 2 new.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // struct tm counts years from 1900 and months from 0, hence the two additions.
  clock.Set(DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, local.tm_sec, 0});
  EXPECT_TRUE(ScanLeagueMail(context, "ZZ"));
  EXPECT_TRUE(Exists(Path("netmail/2.msg")));
  EXPECT_FALSE(Exists(Path("netmail/3.msg")));
  EXPECT_EQ(ReadFile(Bbs("INZIP/HOST.VO")), "archive");
  EXPECT_EQ(Names(Path("netmail")), (std::vector<std::string>{"2.msg", "4.BAD"}));
  // Comparing the whole log also fixes the order: messages are handled by number, and the overdue
  // one gets its extra line after the two usual ones. "7 days" is the limit, not the file's real
  // age of eight.
  EXPECT_EQ(log, (std::vector<std::string>{
                     Path("inbound/") + "GONE.VO doesn't exist!!!",
                     "You will need to move the file manually",
                     "Copying " + Path("inbound/HOST.VO") + " to " + Bbs("INZIP/HOST.VO"),
                     "Return code from copy: 0",
                     Path("inbound/") + "LOST.VO doesn't exist!!!",
                     "You will need to move the file manually",
                     "League message " + Path("netmail/4.msg") + " waited 7 days for " +
                         Path("inbound/LOST.VO") + ": set aside as " + Path("netmail/4.BAD")}));
}

TEST_F(LeagueMailTest, AMessageWhoseArchiveAKilledRunTookGoes) {
  // The killed run copied the archive and deleted the attachment, not yet
  // the message.
  WriteFile(Bbs("INZIP/HOST.VO"), "archive");
  // The recorded sender is the one both messages come from, and inbound holds no HOST.VO, so the
  // scan has to settle both from what INZIP shows.
  WriteFile(Bbs("INZIP/HOST.VO.FROM"), "1:100/1");
  PutMessage(2, {.subject = "HOST.VO"});
  // The two origins spelled out here equal what message 2 gets by default, so the messages differ
  // in number only. One archive in INZIP accounts for both.
  PutMessage(3, {.origin = "1:100/1", .subject = "HOST.VO", .header_origin = "1:100/1"});
  EXPECT_TRUE(ScanLeagueMail(context, "ZZ"));
  EXPECT_TRUE(Names(Path("netmail")).empty());
  // The exact log shows that neither message is reported as lacking its file.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "League message " + Path("netmail/2.msg") + " from 1:100/1: " +
                         Bbs("INZIP/HOST.VO") + " was taken already",
                     "League message " + Path("netmail/3.msg") + " from 1:100/1: " +
                         Bbs("INZIP/HOST.VO") + " was taken already"}));
}

TEST_F(LeagueMailTest, ALaterCopyTheMailerKeptServesTheNextMessageOfItsName) {
  // An earlier night's HOST.VO still waited when tonight's came: binkd kept
  // tonight's as HOST.VO.1. Both messages find their file, in order, and
  // what reaches INZIP last is tonight's.
  WriteFile(Path("inbound/HOST.VO"), "last night");
  PutMessage(2, {.origin = "1:100/1", .subject = "HOST.VO", .header_origin = "1:100/1"});
  // Asking for the waiting messages takes nothing: the same files are still there for the later
  // calls and for the scan.
  std::vector<WaitingLeagueMessage> waiting = WaitingLeagueMessages(context);
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_TRUE(waiting[0].attachment_here);
  EXPECT_EQ(waiting[0].sender, "1:100/1");
  PutMessage(3, {.origin = "1:100/1", .subject = "HOST.VO", .header_origin = "1:100/1"});
  waiting = WaitingLeagueMessages(context);
  ASSERT_EQ(waiting.size(), 2u);
  // One file serves one message. HOST.VO is already matched to message 2, so message 3 of the same
  // name counts as without a file until HOST.VO.1 arrives.
  EXPECT_FALSE(waiting[1].attachment_here);  // its file has not come yet
  WriteFile(Path("inbound/HOST.VO.1"), "tonight");
  EXPECT_TRUE(WaitingLeagueMessages(context)[1].attachment_here);
  std::vector<std::string> taken;
  EXPECT_TRUE(ScanLeagueMail(context, "ZZ", &taken));
  // The names reported are those from the subjects, so the copy kept as HOST.VO.1 is listed as
  // HOST.VO too.
  EXPECT_EQ(taken, (std::vector<std::string>{"HOST.VO", "HOST.VO"}));
  EXPECT_TRUE(Names(Path("netmail")).empty());
  EXPECT_TRUE(Names(Path("inbound")).empty());
  // Both archives are copied to the same name, the second over the first, so the order of taking
  // decides which one is left.
  EXPECT_EQ(ReadFile(Bbs("INZIP/HOST.VO")), "tonight");
}

TEST_F(LeagueMailTest, WithAKeyAnEarlierNightsMessageIsTakenBeforeALaterOneWhateverItsNumber) {
  // The hub's messages of two nights came in with the later one under the
  // lower number, their archives as HOST.VO and HOST.VO.1. Each proof picks
  // its own file; they are taken in the order of their serials, so the later
  // night's archive is the one left in INZIP. The earlier message sent again
  // is a replay, refused.
  LinkKeyBytes key;
  key.fill(5);
  std::string hex;
  // The comma keeps both appends in the loop body without braces. High half first: a byte of 5
  // gives 5 >> 4 = 0 and 5 & 15 = 5, so "05".
  for (uint8_t b : key) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
  WriteFile(Bbs("VOIBBS.KEY"), "1:100/1 " + hex + "\r\n");
  // Leaves the key file readable and writable by its owner alone (mode 0600).
  std::filesystem::permissions(Bbs("VOIBBS.KEY"), std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_write);
  const FidoAddress hub = *ParseFidoAddress("1:100/1"), own = *ParseFidoAddress("1:100/2");
  // The proof covers the file as it is on disk at this moment, so the file must already hold its
  // final contents. The name signed is HOST.VO even when the mailer stored the file as HOST.VO.1.
  // Serials such as 20260720013000 do not fit in 32 bits, hence uint64_t.
  auto proof = [&](uint64_t serial, const std::string& file) {
    return ProofLine(serial, *LeagueProof(key, hub, own, serial, "HOST.VO", Path(file)));
  };
  WriteFile(Path("inbound/HOST.VO"), "the 20th");
  WriteFile(Path("inbound/HOST.VO.1"), "the 21st");
  // Kept in a string because the scan removes the file it was made from, and the same proof is
  // sent again further down.
  const std::string earlier = proof(20260720013000, "inbound/HOST.VO");
  // The lower message number carries the higher serial, so going by number would leave the archive
  // of the 20th in INZIP.
  PutMessage(2, {.subject = "HOST.VO", .proof = proof(20260721013000, "inbound/HOST.VO.1")});
  PutMessage(3, {.subject = "HOST.VO", .proof = earlier});
  std::vector<std::string> taken;
  EXPECT_TRUE(ScanLeagueMail(context, "ZZ", &taken));
  EXPECT_EQ(taken, (std::vector<std::string>{"HOST.VO", "HOST.VO"}));
  EXPECT_TRUE(Names(Path("netmail")).empty());
  EXPECT_TRUE(Names(Path("inbound")).empty());
  EXPECT_EQ(ReadFile(Bbs("INZIP/HOST.VO")), "the 21st");

  // The later one as a run killed after recording its serial left it, its
  // file still here: taken already, and its file goes with it.
  WriteFile(Path("inbound/HOST.VO"), "the 21st");
  // This serial equals the one the first scan recorded last. That counts as already taken, not as
  // a replay: the scan returns true and nothing is set aside.
  PutMessage(8, {.subject = "HOST.VO", .proof = proof(20260721013000, "inbound/HOST.VO")});
  EXPECT_TRUE(ScanLeagueMail(context, "ZZ", nullptr));
  EXPECT_TRUE(Names(Path("netmail")).empty());
  EXPECT_TRUE(Names(Path("inbound")).empty());

  WriteFile(Path("inbound/HOST.VO"), "the 20th");
  PutMessage(4, {.subject = "HOST.VO", .proof = earlier});
  // Here the serial, 20260720013000, lies below the recorded 20260721013000. The message is
  // refused, the result is false, and both message and archive are kept under the .BAD extension.
  EXPECT_FALSE(ScanLeagueMail(context, "ZZ", nullptr));
  EXPECT_EQ(Names(Path("netmail")), (std::vector<std::string>{"4.BAD"}));
  EXPECT_EQ(Names(Path("inbound")), (std::vector<std::string>{"HOST.BAD"}));
  // The set-aside pair has to go, or the checks for empty directories at the end of the test would
  // fail.
  std::filesystem::remove(Path("netmail/4.BAD"));
  std::filesystem::remove(Path("inbound/HOST.BAD"));

  // A hold downlink's nights: the hub packed HOST.VO again each night before
  // the file went, so the one file that came is the last night's. The
  // earlier messages' proofs hold for no file, the last one's does: they
  // are deleted, not refused, and the last is taken.
  WriteFile(Path("inbound/HOST.VO"), "the 24th");
  // HOST.VO is rewritten before each message because the proof is made from its contents at that
  // time. Message 7 is signed over "the 24th", 5 over "the 22nd" and 6 over "the 23rd".
  PutMessage(7, {.subject = "HOST.VO", .proof = proof(20260724013000, "inbound/HOST.VO")});
  WriteFile(Path("inbound/HOST.VO"), "the 22nd");
  PutMessage(5, {.subject = "HOST.VO", .proof = proof(20260722013000, "inbound/HOST.VO")});
  WriteFile(Path("inbound/HOST.VO"), "the 23rd");
  PutMessage(6, {.subject = "HOST.VO", .proof = proof(20260723013000, "inbound/HOST.VO")});
  // Restores the contents that message 7's proof was made from. Without this line the file would
  // still be "the 23rd" and match message 6.
  WriteFile(Path("inbound/HOST.VO"), "the 24th");
  log.clear();
  taken.clear();
  EXPECT_TRUE(ScanLeagueMail(context, "ZZ", &taken));
  // One name for three messages: the two whose archives were replaced are deleted without being
  // listed as taken.
  EXPECT_EQ(taken, (std::vector<std::string>{"HOST.VO"}));
  EXPECT_TRUE(Names(Path("netmail")).empty());
  EXPECT_TRUE(Names(Path("inbound")).empty());
  for (const char* number : {"5", "6"})
    EXPECT_TRUE(Logged("League message " + Path("netmail/") + number + ".msg from 1:100/1: its "
                       "archive HOST.VO was packed again by its sender before it came; the later "
                       "message " + Path("netmail/7.msg") + " brings it: deleted"));
}

// Removing INZIP makes the copy fail for want of a target directory. The lower-case host.vo must
// still be found for the subject HOST.VO, otherwise the log would report a missing file and no
// copy would be tried.
TEST_F(LeagueMailTest, AFailedCopyKeepsTheMessageAndItsAttachment) {
  std::filesystem::remove_all(Bbs("INZIP"));
  PutMessage(2, {.subject = "HOST.VO"});
  WriteFile(Path("inbound/host.vo"), "archive");  // the mailer's own spelling
  EXPECT_TRUE(ScanLeagueMail(context, "ZZ"));
  EXPECT_TRUE(Exists(Path("netmail/2.msg")));
  EXPECT_TRUE(Exists(Path("inbound/host.vo")));
  EXPECT_TRUE(Logged("Return code from copy: 1"));
  EXPECT_NE(window.find("Return Code: 1"), std::string::npos);
}

TEST_F(LeagueMailTest, TakenArchivesAreUnpackedIntoInfiles) {
  UsePackers();
  MakeZip(Path("inbound/HOST.VO"), {{"VOIBBS.DAT", "scores"}, {"NOTE.TXT", "hello"}});
  // An older file of the same name must give way to the one from the archive.
  WriteFile(Bbs("INFILES/VOIBBS.DAT"), "yesterday's");
  PutMessage(2, {.to = "vek oil"});
  // "VO" matches the extension of HOST.VO, so the archive is copied to INZIP and unpacked from
  // there within this call. INZIP ends up empty, its .FROM file included.
  EXPECT_TRUE(ScanLeagueMail(context, "VO"));
  EXPECT_EQ(ReadFile(Bbs("INFILES/VOIBBS.DAT")), "scores");
  EXPECT_EQ(ReadFile(Bbs("INFILES/NOTE.TXT")), "hello");
  EXPECT_TRUE(Names(Bbs("INZIP")).empty());
  EXPECT_TRUE(Names(Path("netmail")).empty());
  EXPECT_TRUE(Names(Path("inbound")).empty());
  // A successful unpacking adds nothing to the log; its progress shows in the window text only.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Copying " + Path("inbound/HOST.VO") + " to " + Bbs("INZIP/HOST.VO"),
                     "Return code from copy: 0"}));
  EXPECT_NE(window.find("Inflating: VOIBBS.DAT"), std::string::npos);
}

// An archive's name comes from a sender's subject: pattern characters in it
// name that one archive only, never the others of INZIP.
TEST_F(LeagueMailTest, EachArchiveIsUnpackedByItsOwnNameWhateverItHolds) {
  UsePackers();
  // Read as a pattern, A[1].VO would match A1.VO and yield SECOND.DAT, and *.VO would match the
  // whole directory. The name with a space would fall apart if it were split into two arguments.
  MakeZip(Bbs("INZIP/A[1].VO"), {{"FIRST.DAT", "1"}});
  MakeZip(Bbs("INZIP/A1.VO"), {{"SECOND.DAT", "2"}});
  MakeZip(Bbs("INZIP/*.VO"), {{"THIRD.DAT", "3"}});
  MakeZip(Bbs("INZIP/B C.VO"), {{"FOURTH.DAT", "4"}});
  struct Case {
    const char* archive;
    const char* holds;
  } cases[] = {{"A[1].VO", "FIRST.DAT"}, {"*.VO", "THIRD.DAT"}, {"B C.VO", "FOURTH.DAT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    // A fresh directory for each archive, so the listing shows what this one call unpacked.
    std::filesystem::remove_all(Path("check"));
    std::filesystem::create_directories(Path("check"));
    EXPECT_EQ(RunProgram("PKUNZIP", {"-o", Bbs(std::string("INZIP/") + c.archive), Path("check")},
                         [](std::string_view) {}),
              0);
    EXPECT_EQ(Names(Path("check")), (std::vector<std::string>{c.holds}));
  }
  // The direct calls above left the archives in INZIP. Now the real step goes over all four and
  // deletes them.
  UnpackArchives(context, "VO");
  EXPECT_EQ(Names(Bbs("INFILES")),
            (std::vector<std::string>{"FIRST.DAT", "FOURTH.DAT", "SECOND.DAT", "THIRD.DAT"}));
  EXPECT_TRUE(Names(Bbs("INZIP")).empty());
  EXPECT_TRUE(log.empty());
}

TEST_F(LeagueMailTest, AnArchiveNamingFilesOutsideInfilesIsRefusedWhole) {
  UsePackers();
  const std::string outside = Path("outside");
  std::vector<std::string> kept;
  // The names leave INFILES in four ways: a parent step, an absolute path, a parent step with a
  // backslash, and a path that goes down one level and up two.
  for (const std::string& evil :
       {std::string("../x"), outside, std::string("..\\y"), std::string("sub/../../z")}) {
    SCOPED_TRACE(evil);
    log.clear();
    // The harmless entry comes first. INFILES staying empty shows that one bad entry rejects the
    // archive whole, not just from that entry on.
    MakeZip(Bbs("INZIP/HOST.VO"), {{"OK.DAT", "fine"}, {evil, "evil"}});
    WriteFile(Bbs("INZIP/HOST.VO.FROM"), "1:100/1");
    // -1 goes with a run that carries on: no "Aborting Program....." line follows in the log,
    // unlike in the tests that expect 2.
    EXPECT_EQ(EndCode([&] { UnpackArchives(context, "VO"); }), -1);
    EXPECT_TRUE(Names(Bbs("INFILES")).empty());
    // Kept for the sysop to look at, never over an earlier one.
    kept.push_back(kept.empty() ? "HOST.BAD" : "HOST.BA" + std::to_string(kept.size()));
    std::vector<std::string> sorted = kept;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Names(Bbs("INZIP")), sorted);
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Error on PKUNZIP.EXE.  Error Code = 3",
                       "Archive HOST.VO from 1:100/1 could not be unpacked: set aside as " +
                           Bbs("INZIP/" + kept.back())}));
  }
  // Entries that had got out would show up here: "outside" in the top directory, the climbing ones
  // one level above INFILES, in bbs.
  EXPECT_EQ(Names(Path("")), (std::vector<std::string>{"bbs", "inbound", "netmail"}));
  EXPECT_EQ(Names(Path("bbs")),
            (std::vector<std::string>{"INFILES", "INZIP", "OUTFILES", "OUTZIP"}));
  EXPECT_NE(window.find("\a\a\xFE  ERROR:  Errorcode:= 3"), std::string::npos);
}

TEST(RouteFile, Lines) {
  // The byte-order mark is a literal of its own because a hex escape takes in every hex digit
  // after it: "\xBF1" would run into the address. The lines mix CR LF, CR and LF endings, and the
  // last has none.
  std::vector<RouteLine> routes = ParseRoutes(
      "\xEF\xBB\xBF" "1:2/2;NODE2;C\r\n"  // a byte-order mark before the first line
      "; the league's downlinks\r\n"
      "\r\n"
      "1:2/3;NODE3;C\r\n"
      "1:2/4;NODE4;h\r\n"
      "1:2/5;NODE5;CRASH\r"               // CR alone ends a line
      "1:2/6;NODE6;c\n"
      "1:2/7;NODE7\r\n"
      " 1:2/9; N9 ; C \r\n"
      "1:2/8\r\n"
      "1:2/10;../../ESCAPED;C\r\n"
      "1:2/11;A/B;C\r\n"
      "1:2/12;A\\B\r\n"
      "1:2/13;..\r\n"
      "1:2/14;A\x01;C\r\n"
      "1:2;NODE15");
  struct Expected {
    const char* address;
    const char* archive;
    bool crash;
    int line;
    bool error;
  } expected[] = {{"1:2/2", "NODE2", true, 1, false},   {"1:2/3", "NODE3", true, 4, false},
                  {"1:2/4", "NODE4", false, 5, false},  {"1:2/5", "NODE5", false, 6, false},
                  {"1:2/6", "NODE6", true, 7, false},   {"1:2/7", "NODE7", false, 8, false},
                  {"1:2/9", "N9", true, 9, false},      {"1:2/8", "", false, 10, true},
                  {"1:2/10", "../../ESCAPED", true, 11, true}, {"1:2/11", "A/B", true, 12, true},
                  {"1:2/12", "A\\B", false, 13, true}, {"1:2/13", "..", false, 14, true},
                  {"1:2/14", "A\x01", true, 15, true}, {"1:2", "NODE15", false, 16, true}};
  // The loop indexes both lists with the same i, so unequal sizes have to end the test here.
  ASSERT_EQ(routes.size(), std::size(expected));
  for (size_t i = 0; i < routes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(routes[i].address, expected[i].address);
    EXPECT_EQ(routes[i].archive, expected[i].archive);
    EXPECT_EQ(routes[i].crash, expected[i].crash);
    EXPECT_EQ(routes[i].line, expected[i].line);
    EXPECT_EQ(!routes[i].error.empty(), expected[i].error) << routes[i].error;
  }
  EXPECT_EQ(routes[8].error, "archive name \"../../ESCAPED\" is not a plain file name");
  EXPECT_EQ(routes[13].error, "net address 1:2 is not in the zone:net/node form");
}

TEST_F(LeagueMailTest, AWrongRouteLineStopsTheSendingBeforeAnythingGoes) {
  UsePackers();
  context.own_address = context.hub_address = "1:2/1";
  // The first line is correct and the second is not. Nothing may go to NODE3 either, so the whole
  // file has to be checked before the first sending.
  WriteFile(Bbs("ROUTE.CFG"), "1:2/3;NODE3;C\r\n1:2/4;../../ESCAPED;C\r\n");
  WriteFile(Bbs("OUTFILES/VOIBBS.DAT"), "league");
  EXPECT_EQ(EndCode([&] { ProcessRoutes(context, "VO"); }), 2);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "ROUTE.CFG line 2: archive name \"../../ESCAPED\" is not a plain file name!!!",
                     "Aborting Program....."}));
  EXPECT_TRUE(Names(Path("netmail")).empty());
  EXPECT_TRUE(Names(Bbs("OUTZIP")).empty());
  // From OUTZIP, two steps up lead to the top directory, where an archive named ESCAPED would
  // appear.
  EXPECT_EQ(Names(Path("")), (std::vector<std::string>{"bbs", "inbound", "netmail"}));
}

TEST_F(LeagueMailTest, ADamagedOrOversizedArchiveIsSetAsideAndTheOthersGoOn) {
  UsePackers();
  WriteFile(Bbs("INZIP/A.VO"), "no archive at all");
  std::vector<std::pair<std::string, std::string>> many;
  // 65 entries, F0 to F64, is one more than the limit of 64.
  for (int i = 0; i < 65; ++i) many.push_back({"F" + std::to_string(i), "x"});
  MakeZip(Bbs("INZIP/B.VO"), many);
  // 1024 * 1024 + 1 = 1048577 bytes, one over the limit for a single entry.
  WriteFile(Path("big/BIG.DAT"), std::string(1024 * 1024 + 1, 'z'));
  ASSERT_EQ(RunProgram("PKZIP", {Bbs("INZIP/C.VO"), Path("big/BIG.DAT")}, nullptr), 0);
  MakeZip(Bbs("INZIP/D.VO"), {{"GOOD.DAT", "good"}});
  UnpackArchives(context, "VO");
  // D.VO comes after three refused archives and is still unpacked.
  EXPECT_EQ(Names(Bbs("INFILES")), (std::vector<std::string>{"GOOD.DAT"}));
  EXPECT_EQ(Names(Bbs("INZIP")), (std::vector<std::string>{"A.BAD", "B.BAD", "C.BAD"}));
  // INZIP has no .FROM files here, hence the "unknown sender" in each line.
  EXPECT_TRUE(Logged("Archive A.VO from an unknown sender is refused: it cannot be read as an "
                     "archive: set aside as " + Bbs("INZIP/A.BAD")));
  EXPECT_TRUE(Logged("Archive B.VO from an unknown sender is refused: it holds more than 64 "
                     "entries: set aside as " + Bbs("INZIP/B.BAD")));
  EXPECT_TRUE(Logged("Archive C.VO from an unknown sender is refused: its entry BIG.DAT is larger "
                     "than 1048576 bytes: set aside as " + Bbs("INZIP/C.BAD")));
}

TEST_F(LeagueMailTest, SendingPacksNamesOnlyAndWritesTheMessage) {
  UsePackers();
  WriteFile(Bbs("OUTFILES/OIL-3.DAT"), "daily scores");
  SendLeagueFiles(context, "1000102.VO", true, true, context.hub_address);
  const std::string archive = Bbs("OUTZIP/1000102.VO");
  EXPECT_TRUE(Exists(archive));
  EXPECT_TRUE(Names(Bbs("OUTFILES")).empty());
  EXPECT_EQ(log[0], "Sending 1000102.VO to 1:100/1 with Crash Status");
  // The first message written to an empty netmail directory gets number 2.
  NetmailMessage m = ReadMessage(Path("netmail/2.msg"));
  // The subject carries the full path of the archive, which is why a long OUTZIP path can stop a
  // sending.
  EXPECT_EQ(m.subject, archive);
  EXPECT_EQ(m.attribute, 0x0193);
  EXPECT_EQ(m.dest_node, 1);

  // What the archive holds, unpacked again: the file under its name only.
  std::filesystem::create_directories(Path("check"));
  std::string out;
  ASSERT_EQ(
      RunProgram("PKUNZIP", {"-o", archive, Path("check")}, [&](std::string_view t) { out += t; }),
      0);
  EXPECT_EQ(Names(Path("check")), (std::vector<std::string>{"OIL-3.DAT"}));
  EXPECT_EQ(ReadFile(Path("check/OIL-3.DAT")), "daily scores");
}

TEST_F(LeagueMailTest, NothingIsDeletedWhenTheMessageCannotGo) {
  UsePackers();
  WriteFile(Bbs("OUTFILES/OIL-3.DAT"), "daily scores");
  // The lines logged after "Sending ...", up to "Aborting Program.....".
  struct Case {
    const char* name;
    // The change runs inside the loop, after the context and the packers have been put back, so it
    // affects its own case only.
    std::function<void()> change;
    std::vector<std::string> logged;
  } cases[] = {
      {"path too long", [&] { context.outzip = std::string(70, 'Z') + "/"; }, {"longer than 71"}},
      // The code alone does not say that PKZIP is missing: the line before
      // it names what was looked for, and where.
      {"no packer", [&] { setenv("PATH", (Path("bin") + ":/nonexistent").c_str(), 1); },
       {"PKZIP was not found: looked for PKZIP.BAT, PKZIP.COM, PKZIP.EXE or PKZIP (any letter "
        "case) in " + std::filesystem::current_path().string() + ", " + Path("bin") + ", /nonexistent",
        "Error on PKZIP.EXE.  Error Code: 2"}},
      {"no node", [&] { context.hub_address = "1:100"; }, {"Net address 1:100 is not"}},
  };
  // An existing but empty directory: the search for PKZIP goes through it, finds nothing, and must
  // name it in the log.
  std::filesystem::create_directories(Path("bin"));
  const MailContext configured = context;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous case's change. Calling UsePackers again does the same for the PATH that
    // the "no packer" case replaced.
    context = configured;
    log.clear();
    UsePackers();
    c.change();
    // In the first case OUTZIP is 70 letters and a slash, 71 characters; with the 10 of 1000102.VO
    // the path has 81, over the limit of 71.
    EXPECT_EQ(
        EndCode([&] { SendLeagueFiles(context, "1000102.VO", true, false, context.hub_address); }),
        2);
    EXPECT_EQ(ReadFile(Bbs("OUTFILES/OIL-3.DAT")), "daily scores");
    EXPECT_TRUE(Names(Path("netmail")).empty());
    // The two extra lines are "Sending ..." at the start and "Aborting Program....." at the end,
    // so the expected texts start at log[1].
    ASSERT_EQ(log.size(), c.logged.size() + 2);
    for (size_t i = 0; i < c.logged.size(); ++i)
      EXPECT_NE(log[i + 1].find(c.logged[i]), std::string::npos) << log[i + 1];
    EXPECT_EQ(log.back(), "Aborting Program.....");
  }
}

TEST_F(LeagueMailTest, RoutesSendTheSameFilesToEveryDownlink) {
  UsePackers();
  context.own_address = context.hub_address = "1:2/1";
  WriteFile(Bbs("ROUTE.CFG"), "; downlinks\r\n\r\n1:2/3;NODE3;C\r\n1:2/4;NODE4;h\r\n");
  WriteFile(Bbs("OUTFILES/VOIBBS.DAT"), "league");
  ProcessRoutes(context, "VO");
  EXPECT_TRUE(Names(Bbs("OUTFILES")).empty());
  // OUTFILES is packed once: the second archive is a copy of the first.
  EXPECT_EQ(ReadFile(Bbs("OUTZIP/NODE4.VO")), ReadFile(Bbs("OUTZIP/NODE3.VO")));
  for (const char* archive : {"NODE3.VO", "NODE4.VO"}) {
    SCOPED_TRACE(archive);
    std::filesystem::remove_all(Path("check"));
    std::filesystem::create_directories(Path("check"));
    ASSERT_EQ(RunProgram("PKUNZIP", {"-o", Bbs(std::string("OUTZIP/") + archive), Path("check")},
                         [](std::string_view) {}),
              0);
    EXPECT_EQ(Names(Path("check")), (std::vector<std::string>{"VOIBBS.DAT"}));
    EXPECT_EQ(ReadFile(Path("check/VOIBBS.DAT")), "league");
  }
  NetmailMessage crash = ReadMessage(Path("netmail/2.msg"));
  NetmailMessage hold = ReadMessage(Path("netmail/3.msg"));
  EXPECT_EQ(crash.subject, Bbs("OUTZIP/NODE3.VO"));
  // 0x0193 and 0x0391 share the bits 0x0191. The C route adds 0x0002, the h route 0x0200.
  EXPECT_EQ(crash.attribute, 0x0193);
  EXPECT_EQ(crash.dest_node, 3);
  EXPECT_EQ(hold.subject, Bbs("OUTZIP/NODE4.VO"));
  EXPECT_EQ(hold.attribute, 0x0391);
  EXPECT_EQ(hold.dest_node, 4);
  // The routes go to nodes 3 and 4, yet the context must come back with the hub address it had.
  EXPECT_EQ(context.hub_address, "1:2/1");

  std::filesystem::remove(Bbs("ROUTE.CFG"));
  log.clear();
  // A missing ROUTE.CFG ends the program with code 2; it is not treated as an empty list of
  // downlinks.
  EXPECT_EQ(EndCode([&] { ProcessRoutes(context, "VO"); }), 2);
  EXPECT_EQ(log,
            (std::vector<std::string>{"ROUTE.CFG does not exist!!!", "Aborting Program....."}));
  EXPECT_NE(window.find("\a\a\xFE  ERROR:  ROUTE.CFG Does NOT exist!"), std::string::npos);
}

}  // namespace
}  // namespace vek
