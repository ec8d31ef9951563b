/*
 * Checks the netmail message format in both directions and the files that carry it.
 * HandBuiltLeagueMessage spells out the expected bytes independently of EncodeMessage, so the
 * encoder, the decoder and the written files are each held against the same layout. The
 * NetmailCodec tests work on bytes in memory, with LinesOf putting a blank header before a text,
 * while the NetmailMessageTest ones use the fixture's context and its netmail directory. Fatal
 * ends arrive as exceptions that EndCode turns into exit codes, and what was said on the way is
 * read from the recorded log.
 */
#include "transport/netmail_message.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "mail_fixture.h"
#include "platform/guards/work_dirs.h"

namespace vek {
namespace {

using Bytes = std::vector<uint8_t>;

void Put(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
void PutZeros(Bytes& out, size_t count) { out.insert(out.end(), count, uint8_t{0}); }
// The text must not be longer than the field: size - text.size() is unsigned and would wrap to a
// huge count of zeros. A text of exactly the field's size gets no NUL.
void PutField(Bytes& out, std::string_view text, size_t size) {
  Put(out, text);
  PutZeros(out, size - text.size());
}
// Low byte first whatever the host's byte order: 0x0193 goes out as 93 01.
void PutWord(Bytes& out, uint16_t word) {
  out.push_back(static_cast<uint8_t>(word & 0xFF));
  out.push_back(static_cast<uint8_t>(word >> 8));
}

// The league message from 1:100/2 to its hub 1:100/1, written out by hand.
Bytes HandBuiltLeagueMessage(const std::string& subject, uint16_t attribute) {
  Bytes b;
  // The four text fields take 36 + 36 + 72 + 20 = 164 bytes, so the words start at offset 164 and
  // the subject at 72.
  PutField(b, "Vek Oil", 36);
  PutField(b, "Vek Oil", 36);
  PutField(b, subject, 72);
  PutField(b, "05 Jan 01  09:07:03", 20);
  PutWord(b, 1);    // times read
  PutWord(b, 1);    // destination node
  PutWord(b, 2);    // origin node
  PutWord(b, 11);   // cost
  PutWord(b, 100);  // origin net
  PutWord(b, 100);  // destination net
  PutZeros(b, 8);   // zones and points
  PutWord(b, 0);    // reply-to
  PutWord(b, attribute);
  PutWord(b, 0);  // next reply
  // Six words, 8 zero bytes and three more words bring 164 to 190. The text starts right behind,
  // so a header of another length would shift every line after it.
  EXPECT_EQ(b.size(), 190u);
  Put(b, "\x01IBBS: 1:100/1 1:100/2 \n\r");
  Put(b, "\x01INTL 1:100/1 1:100/2 \n\r");
  // Octal here because a hex escape takes in every hex digit that follows: "\x01F" would be the
  // single character 0x1F and lose the F of FLAGS. An octal escape ends after three digits.
  Put(b, "\001FLAGS DIR KFS\n\r");
  Put(b, "\x01TID: IBBS / VEK OIL\n\r");
  Put(b, "InterBBS Score File(s) for Vek Oil ");
  // This NUL ends the text. The last line has no CR of its own, so the NUL is also what ends that
  // line for the decoder.
  b.push_back(0);
  return b;
}

class NetmailMessageTest : public test::MailTest {};

TEST_F(NetmailMessageTest, LeagueMessageBytesCrashAndHold) {
  const std::string archive = "/home/bbs/vekoil/OUTZIP/1234567.VO";
  struct Case {
    bool crash;
    uint16_t attribute;
  };
  // The two attributes share 0x0191 and differ in one bit each: 0x0002 for crash, 0x0200 for hold.
  // Exactly one of the two is set in either case.
  for (Case c : {Case{true, 0x0193}, Case{false, 0x0391}}) {
    SCOPED_TRACE(c.crash ? "crash" : "hold");
    EXPECT_EQ(EncodeMessage(LeagueMessage(context, archive, "1:100/1", c.crash)),
              HandBuiltLeagueMessage(archive, c.attribute));
  }
}

TEST_F(NetmailMessageTest, ReadingBackGivesTheFiveLinesAndTheHeader) {
  Bytes bytes = HandBuiltLeagueMessage("/bbs/OUTZIP/1234567.VO", 0x0193);
  NetmailMessage m = DecodeMessage(bytes);
  EXPECT_EQ(m.from, "Vek Oil");
  EXPECT_EQ(m.to, "Vek Oil");
  EXPECT_EQ(m.subject, "/bbs/OUTZIP/1234567.VO");
  EXPECT_EQ(m.date, "05 Jan 01  09:07:03");
  EXPECT_EQ(m.dest_node, 1);
  EXPECT_EQ(m.orig_node, 2);
  EXPECT_EQ(m.cost, 11);
  EXPECT_EQ(m.orig_net, 100);
  EXPECT_EQ(m.dest_net, 100);
  EXPECT_EQ(m.attribute, 0x0193);
  // Each control line keeps its leading 0x01 and any blank before the line end. The text ends its
  // lines with LF CR: the LF is dropped and the CR ends the line, so the order of the two does not
  // matter.
  EXPECT_EQ(m.lines,
            (std::vector<std::string>{"\x01IBBS: 1:100/1 1:100/2 ", "\x01INTL 1:100/1 1:100/2 ",
                                      "\001FLAGS DIR KFS", "\x01TID: IBBS / VEK OIL",
                                      "InterBBS Score File(s) for Vek Oil "}));
}

TEST(NetmailCodec, HeaderStringsEndAtTheirNulWhateverFollows) {
  Bytes b;
  // The explicit length carries the bytes behind the embedded NUL into the field; built from the
  // literal alone, the string would stop at "Sysop" and leave nothing to ignore.
  PutField(b, std::string("Sysop\0JUNKJUNK", 14), 36);
  Put(b, std::string(36, 'T'));  // no NUL at all: cut to 35
  PutField(b, std::string("C:\\IN\\X.VO\0garbage", 18), 72);
  PutField(b, std::string("05 Jan 01  09:07:03\0", 20), 20);
  PutZeros(b, 190 - b.size());
  NetmailMessage m = DecodeMessage(b);
  EXPECT_EQ(m.from, "Sysop");
  EXPECT_EQ(m.to, std::string(35, 'T'));
  EXPECT_EQ(m.subject, "C:\\IN\\X.VO");
  EXPECT_EQ(m.date, "05 Jan 01  09:07:03");
}

TEST(NetmailCodec, ASubjectOfEightyIsStoredCutToSeventyOne) {
  NetmailMessage m;
  m.subject = std::string(80, 's');
  Bytes b = EncodeMessage(m);
  // The subject starts at offset 72, after two names of 36. Its 71st character is at 72 + 70 and
  // the last byte of the field, 72 + 71, stays NUL.
  EXPECT_EQ(b[72 + 70], 's');
  EXPECT_EQ(b[72 + 71], 0);
  EXPECT_EQ(DecodeMessage(b).subject, std::string(71, 's'));
}

// Decodes a text behind a header of 190 zero bytes. The tail after the NUL is there on purpose: if
// the decoder read past the end of the text, an extra line would show up in every case that uses
// this.
std::vector<std::string> LinesOf(const std::string& text) {
  Bytes b(190, 0);
  Put(b, text);
  b.push_back(0);
  Put(b, "after the NUL\r");
  return DecodeMessage(b).lines;
}

// A line holds 79 characters. Where a longer one breaks depends on its last blank: with the blank
// in column 50 it is cut hard at 79, with the blank in column 70 it breaks there and the blank
// disappears. In the last case 78 letters, a blank and "b" make 80 characters, and the blank in
// column 79 is swallowed.
TEST(NetmailCodec, TextLinesSplitAndWrap) {
  const std::string blank50 = std::string(49, 'a') + " " + std::string(50, 'b');
  const std::string blank70 = std::string(69, 'a') + " " + std::string(30, 'b');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR ends a line, LF and 8Dh dropped", "one\r\ntwo\x8D\r\nthree", {"one", "two", "three"}},
      {"a last CR begins no line", "one\r", {"one"}},
      {"empty lines kept", "a\r\rb", {"a", "", "b"}},
      {"100 without blanks", std::string(100, 'x'), {std::string(79, 'x'), std::string(21, 'x')}},
      {"blank at 50 stays", blank50, {blank50.substr(0, 79), blank50.substr(79)}},
      {"blank at 70 takes the wrap", blank70, {std::string(69, 'a'), std::string(30, 'b')}},
      {"blank at 79 dropped", std::string(78, 'a') + " b", {std::string(78, 'a'), "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(LinesOf(c.text), c.lines) << c.name;
}

TEST(NetmailCodec, NinetyEightLinesFitTheNinetyNinthIsTheErrorLine) {
  std::string text;
  for (int i = 1; i <= 98; ++i) text += "line " + std::to_string(i) + "\r";
  std::vector<std::string> lines = LinesOf(text);
  ASSERT_EQ(lines.size(), 98u);
  EXPECT_EQ(lines.back(), "line 98");

  // Two lines too many still give one error line, so the result stops at 99 entries and the first
  // 98 are untouched.
  lines = LinesOf(text + "line 99\rline 100\r");
  ASSERT_EQ(lines.size(), 99u);
  EXPECT_EQ(lines[97], "line 98");
  EXPECT_EQ(lines[98], "<Error: Too many lines in message>");

  // Wrapping counts too: 98 full lines and a character more.
  lines = LinesOf(std::string(98 * 79 + 1, 'x'));
  // 98 * 79 + 1 = 7743 characters without a CR: the last one would need a 99th line and gets the
  // error line instead.
  ASSERT_EQ(lines.size(), 99u);
  EXPECT_EQ(lines[98], "<Error: Too many lines in message>");
}

// Whatever a mailer leaves in the netmail directory reads within bounds.
TEST(NetmailCodec, AnyBytesReadWithinTheLimits) {
  // The fixed seed gives the same 2000 inputs on every run, so a failing round can be repeated.
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    // Sizes run from 0 to 8999, so some inputs are shorter than the 190-byte header and must
    // decode as well.
    Bytes b(random() % 9000);
    for (uint8_t& byte : b) {
      uint32_t r = random();
      // One value in eight becomes CR, LF, blank or 8Dh, the characters that steer splitting and
      // wrapping; evenly random bytes would seldom reach those paths. The others take bits 8 to 15
      // of the number.
      byte = static_cast<uint8_t>(r % 8 == 0 ? "\r\n \x8D"[r / 8 % 4] : r >> 8);
      // Only about a third of the zero bytes survive. With all of them kept, most texts would end
      // too early to come near the line limit.
      if (byte == 0 && r % 3 != 0) byte = 'a';  // most texts run long
    }
    NetmailMessage m = DecodeMessage(b);
    ASSERT_LE(m.from.size(), 35u);
    ASSERT_LE(m.to.size(), 35u);
    ASSERT_LE(m.subject.size(), 72u);
    ASSERT_LE(m.date.size(), 19u);
    // Even an empty buffer decodes to one line, unlike a file that cannot be opened, for which
    // ReadMessage gives none.
    ASSERT_GE(m.lines.size(), 1u);
    ASSERT_LE(m.lines.size(), 99u);
    for (const std::string& line : m.lines) ASSERT_LE(line.size(), 79u);
  }
}

TEST_F(NetmailMessageTest, AMessageThatCannotBeOpenedReadsAsDeleted) {
  NetmailMessage m = ReadMessage(Path("netmail/9.msg"));
  EXPECT_EQ(m.from, "DELETED");
  EXPECT_TRUE(m.lines.empty());
}

// The bytes this process has read so far ("rchar" of /proc/self/io); -1
// when the kernel does not count them.
long long BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  // Reads name and number in pairs and ends when a pair cannot be read, which also covers a file
  // that did not open. Reading the counter adds a little to the counter itself.
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// A damaged message file costs no more than its text: the reading stops at
// the text's NUL (a hole of 256 MB behind it is never read), and a FIFO
// under a message's name reads as a file that cannot be opened instead of
// blocking the scan.
TEST_F(NetmailMessageTest, ReadingStopsAtTheEndOfTheTextAndNeverBlocks) {
  const std::string huge = Path("netmail/2.msg");
  Bytes bytes = HandBuiltLeagueMessage("1000102.VO", 0x0391);
  WriteFile(huge, std::string(bytes.begin(), bytes.end()));
  std::filesystem::resize_file(huge, 256u << 20);
  // Both samples sit directly around ReadMessage so that building the file is not counted.
  const long long before = BytesReadSoFar();
  NetmailMessage m = ReadMessage(huge);
  const long long after = BytesReadSoFar();
  EXPECT_EQ(m.subject, "1000102.VO");
  EXPECT_EQ(m.lines.size(), 5u);
  // Skipped where there is no counter. The bound of 1 MB leaves room for buffered reading and for
  // the counter's own cost, yet is far below the 256 MB of the file.
  if (before >= 0) {
    EXPECT_LT(after - before, 1 << 20);
  }

  const std::string fifo = Path("netmail/3.msg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(ReadMessage(fifo).from, "DELETED");
}

// An empty directory has highest number 0, but the next message is 2, not 1. The extension counts
// in any case, a name starting with digits counts by those digits (12abc.Msg is 12), a name
// without a number is ignored, and a number too large for an int is passed over instead of
// overflowing.
TEST_F(NetmailMessageTest, Numbering) {
  struct Case {
    std::vector<std::string> files;
    int highest;
    int next;
  } cases[] = {
      {{}, 0, 2},
      {{"1.msg"}, 1, 2},
      {{"1.MSG", "7.msg", "README.MSG", "9.txt"}, 7, 8},
      {{"12abc.Msg", "3.msg"}, 12, 13},
      {{"99999999999.msg", "4.msg"}, 4, 5},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(Path("netmail"));
    std::filesystem::create_directories(Path("netmail"));
    for (const std::string& f : c.files) WriteFile(Path("netmail/" + f), "x");
    EXPECT_EQ(HighestMessageNumber(context.netmail_dir), c.highest)
        << ::testing::PrintToString(c.files);
    EXPECT_EQ(NextMessageNumber(context.netmail_dir), c.next) << ::testing::PrintToString(c.files);
  }
}

TEST_F(NetmailMessageTest, WritesTheNextLowerCaseMessageFile) {
  WriteFile(Path("netmail/7.MSG"), "x");
  const std::string archive = context.program_dir + "OUTZIP/Node3.VO";
  std::string path = WriteLeagueMessage(context, archive, "1:100/1", false);
  EXPECT_EQ(path, Path("netmail/8.msg"));
  std::optional<std::string> bytes = ReadFile(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Bytes(bytes->begin(), bytes->end()), HandBuiltLeagueMessage(archive, 0x0391));
  EXPECT_EQ(Names(Path("netmail")), (std::vector<std::string>{"7.MSG", "8.msg"}));
}

TEST_F(NetmailMessageTest, ANumberKeptFromOneListingNumbersTheNextMessages) {
  WriteFile(Path("netmail/7.MSG"), "x");
  const std::string archive = context.program_dir + "OUTZIP/Node3.VO";
  // The caller keeps this number and WriteLeagueMessage moves it past the one it used: 8 is
  // written and next becomes 9; with 9 taken by another file, 10 is written and next becomes 11.
  int next = NextMessageNumber(context.netmail_dir);
  EXPECT_EQ(WriteLeagueMessage(context, archive, "1:100/1", false, {}, &next), Path("netmail/8.msg"));
  EXPECT_EQ(next, 9);
  // Another program's message under the next number: passed over.
  WriteFile(Path("netmail/9.msg"), "x");
  EXPECT_EQ(WriteLeagueMessage(context, archive, "1:100/3", false, {}, &next), Path("netmail/10.msg"));
  EXPECT_EQ(next, 11);
}

TEST_F(NetmailMessageTest, AMessageThatFindsNoRoomIsAFatalErrorSaidSo) {
  const std::string archive = context.program_dir + "OUTZIP/Node3.VO";
  // The size limit holds for a whole process, so a child takes it and the test run keeps writing
  // freely. The child reports through its exit status and leaves with _exit, which skips the
  // destructors and the test runner's own ending that belong to the parent.
  pid_t pid = fork();
  if (pid == 0) {
    LimitWrittenFileSize(100);  // the message is longer
    const int code = EndCode([&] { WriteLeagueMessage(context, archive, "1:100/1", true); });
    _exit(code == 2 && !log.empty() && log[0].starts_with("Out of room: a message in ") ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Writing past the limit raises a signal that kills a process by default; a child that died that
  // way fails here and not as a wrong exit code.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent sees the same directory, so this also proves that no partly written message stays
  // behind for a mailer to find.
  EXPECT_EQ(Names(Path("netmail")), std::vector<std::string>{});
}

TEST_F(NetmailMessageTest, APathLongerThanASubjectIsAFatalErrorNotACutPath) {
  std::string archive = "/" + std::string(65, 'd') + "/A.VO";  // 71 characters: fits
  ASSERT_EQ(archive.size(), 71u);
  EXPECT_EQ(EndCode([&] { WriteLeagueMessage(context, archive, "1:100/1", true); }), -1);
  // 1 + 66 + 5 = 72 characters, one more than a subject holds beside its NUL.
  archive = "/" + std::string(66, 'd') + "/A.VO";
  EXPECT_EQ(EndCode([&] { WriteLeagueMessage(context, archive, "1:100/1", true); }), 2);
  // Only the first call left a file, so the length is checked before anything is created or the
  // file does not outlive the failure.
  EXPECT_EQ(Names(Path("netmail")), (std::vector<std::string>{"2.msg"}));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("longer than 71 characters"), std::string::npos);
  EXPECT_EQ(log[1], "Aborting Program.....");
}

// Day and time are padded to two digits, the year is cut to its last two, and two blanks stand
// between date and time: 19 characters, which with a NUL fill the 20-byte field.
TEST(NetmailCodec, MessageDate) {
  EXPECT_EQ(MessageDate(DateTime{2001, 1, 5, 9, 7, 3, 0}), "05 Jan 01  09:07:03");
  EXPECT_EQ(MessageDate(DateTime{1999, 12, 31, 23, 59, 58, 0}), "31 Dec 99  23:59:58");
}

}  // namespace
}  // namespace vek
