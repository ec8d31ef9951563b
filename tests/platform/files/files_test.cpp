/*
 * Runs the file layer against a real temporary directory and checks that it answers as DOS would:
 * error numbers, names matched in any letter case, share modes, record locks, and text files with
 * CR LF and Ctrl-Z. Calls that return an int give 0 or a DOS error number, so most checks compare
 * plain numbers. SetOpenMode sets a process-wide mode that later opens use, so a test sets it
 * before opening. Sharing and locking are judged between processes, so those tests fork a child,
 * which reports back through its exit status alone.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace vek {
namespace {

namespace fs = std::filesystem;

// Runs `body` in a forked child and returns its exit status (-1 when it did
// not exit normally). The child ends with _exit, so no test state unwinds twice.
template <typename Body>
int InChild(Body body) {
  // An exit status keeps only eight bits, so `body` must return 0 to 255. A gtest expectation that
  // failed in the child would be lost to the parent, which is why bodies return an error number or
  // a set of bits instead.
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  // The test for a failed fork comes first: waitpid with -1 would wait for any child at all.
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Fixture whose Put and Get use the standard streams rather than the code under test, so a wrong
// byte there cannot be hidden by the same mistake on both sides.
class Files : public test::TempDirTest {
 protected:
  Files() : TempDirTest("vek_files_") {}
  // Replaces what the file held. The stream is a temporary, so the bytes are flushed and the file
  // is closed before the next statement runs.
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

// In these rows the `writing` flag decides only for EIO: 100 when reading, 101 when writing.
TEST_F(Files, DosErrorTable) {
  struct Case {
    int err;
    bool writing;
    int dos;
  };
  const Case cases[] = {
      {ENOENT, false, 2}, {ENOTDIR, false, 3}, {EMFILE, false, 4}, {ENFILE, false, 4},
      {EACCES, false, 5}, {EPERM, false, 5},   {EISDIR, false, 5}, {EAGAIN, false, 5},
      {EBADF, false, 6},  {EIO, false, 100},   {EIO, true, 101},   {ENOSPC, true, 101},
      {EDQUOT, true, 101}, {EROFS, true, 150},
  };
  for (const Case& c : cases) EXPECT_EQ(DosErrorFromErrno(c.err, c.writing), c.dos) << c.err;
  // Without the second argument the call counts as a read.
  EXPECT_EQ(DosErrorFromErrno(EIO), 100);
}

// A pattern must cover the whole name: DATA.DA does not match data.dat, while NOBEEP.* does match
// a name without an extension. An empty directory still answers to *.* but not to *.DAT, as DOS
// finds the entries . and .. there. Either slash separates directories.
TEST_F(Files, FileExistsMatchesLikeDos) {
  Put("NoBeep", "");
  Put("data.dat", "x");
  fs::create_directories(dir_ / "Sub");
  fs::create_directories(dir_ / "Empty");
  const std::string d = dir_.string();
  struct Case {
    std::string pattern;
    bool want;
  };
  const Case cases[] = {
      {d + "/NoBeep", true},       {d + "/NOBEEP", true},       {d + "/nobeep", true},
      {d + "/NOB*", true},         {d + "/NOBEEP.*", true},     {d + "/*.DAT", true},
      {d + "/D?TA.*", true},       {d + "/*.TXT", false},       {d + "/DATA.DA", false},
      {d + "/sub", true},          {d + "/Empty/*.*", true},    {d + "/Empty/*.DAT", false},
      {d + "/Missing/*.*", false}, {d + "\\Empty\\*.*", true},  {d + "\\DATA.DAT", true},
      {d + "/Sub/", true},         {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(c.pattern), c.want) << c.pattern;
}

// Needs a file system that tells case apart, since x.cfg and X.CFG must exist side by side.
TEST_F(Files, FindFileNoCasePrefersTheExactSpelling) {
  Put("x.cfg", "");
  Put("X.CFG", "");
  Put("Door.Sys", "");
  const std::string d = dir_.string();
  EXPECT_EQ(FindFileNoCase(d, "x.cfg"), d + "/x.cfg");
  EXPECT_EQ(FindFileNoCase(d, "X.CFG"), d + "/X.CFG");
  // Neither file has this spelling, so order decides: 'X' is 0x58 and 'x' is 0x78, which puts
  // X.CFG first.
  EXPECT_EQ(FindFileNoCase(d, "x.Cfg"), d + "/X.CFG");  // first in byte order
  EXPECT_EQ(FindFileNoCase(d + "/", "DOOR.SYS"), d + "/Door.Sys");
  EXPECT_EQ(FindFileNoCase(d, "CHAIN.TXT"), "");
}

TEST_F(Files, ShareInstalledAndRelativeNamesUseTheCurrentDirectory) {
  // The results are gathered first and checked only after the old directory is restored. The
  // current directory belongs to the whole process, and the fixture's directory does not outlive
  // the test.
  fs::path old = fs::current_path();
  fs::current_path(dir_);
  Put("NOBEEP", "");
  bool share = ShareInstalled();
  bool relative = FileExists("nobeep");
  bool wildcard = FileExists("*.*");
  size_t entries = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
  fs::current_path(old);
  EXPECT_TRUE(share);
  EXPECT_TRUE(relative);
  EXPECT_TRUE(wildcard);
  EXPECT_EQ(entries, 1u);  // the probe file is gone
}

TEST_F(Files, RecordFileReadsWritesAndCounts) {
  SetOpenMode(0x42);
  RecordFile f;
  // A missing file in an existing directory is 2; a missing directory on the way to it is 3.
  EXPECT_EQ(f.Open(Path("MISSING.DAT"), 4), 2);
  EXPECT_EQ(f.Open(Path("nodir/X.DAT"), 4), 3);
  ASSERT_EQ(f.Create(Path("Player.Dat"), 4), 0);
  const uint8_t a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
  EXPECT_EQ(f.Write(0, a), 0);
  // Record 1 is skipped. The write ends at byte 12, so with records of 4 bytes the count is 3
  // although only two were written.
  EXPECT_EQ(f.Write(2, b), 0);
  EXPECT_EQ(f.RecordCount(), 3);
  std::vector<uint8_t> out;
  EXPECT_EQ(f.Read(2, out), 0);
  EXPECT_EQ(out, std::vector<uint8_t>(b, b + 4));
  // Records count from 0, so with three of them number 3 is the first past the end.
  EXPECT_EQ(f.Read(3, out), 100);
  EXPECT_EQ(f.Truncate(1), 0);
  EXPECT_EQ(f.RecordCount(), 1);
  f.Close();
  EXPECT_TRUE(fs::exists(Path("Player.Dat")));  // the caller's spelling, not folded

  Put("TAIL.DAT", "abcdefg");  // one record of 4 and a short tail of 3
  SetOpenMode(0x40);
  ASSERT_EQ(f.Open(Path("TAIL.DAT"), 4), 0);
  // 7 / 4 counts one whole record. Record 1 would start at byte 4 and has only 3 bytes, so reading
  // it below fails with 100 instead of giving a short record.
  EXPECT_EQ(f.RecordCount(), 1);
  EXPECT_EQ(f.Read(1, out), 100);
  EXPECT_EQ(f.Write(0, a), 5);  // opened for reading only
}

TEST_F(Files, RecordLocksAreExclusivePerRecordAcrossProcesses) {
  SetOpenMode(0x42);
  RecordFile mine;
  ASSERT_EQ(mine.Create(Path("OILUSER.DAT"), 10), 0);
  // The file is still empty here: a lock is granted on a record number past the end.
  ASSERT_TRUE(LockRecords(mine, 1, 1));
  const std::string path = Path("OILUSER.DAT");
  // Each failed expectation in the child sets one bit of its exit status.
  auto other = [&path](bool record1_free) {
    return InChild([&] {
      RecordFile f;
      // 64 is a bit none of the checks below uses, so a failed open cannot be mistaken for a
      // failed lock.
      if (f.Open(path, 10) != 0) return 64;
      int bad = 0;
      if (LockRecords(f, 1, 1) != record1_free) bad |= 1;
      if (!LockRecords(f, 0, 1)) bad |= 2;  // the neighbours either side are free
      if (!LockRecords(f, 2, 1)) bad |= 4;
      if (!UnlockRecords(f, 0, 1) || !UnlockRecords(f, 2, 1)) bad |= 8;
      // When record 1 is free, the child still holds it from its first call, so this also shows
      // that a process's own lock does not stop it from taking a wider range.
      if (LockRecords(f, 0, 3) != record1_free) bad |= 16;  // a range over record 1
      return bad;
    });
  };
  EXPECT_EQ(other(false), 0);
  ASSERT_TRUE(UnlockRecords(mine, 1, 1));
  EXPECT_EQ(other(true), 0);
  EXPECT_TRUE(LockRecords(mine, 0, 3));  // the child's locks went with it
  // An empty range and a negative record number are refused, not treated as nothing to do.
  EXPECT_FALSE(LockRecords(mine, 0, 0));
  EXPECT_FALSE(LockRecords(mine, -1, 1));
}

// The low digit of a mode is the access (0 read, 1 write, 2 both), the high digit what others are
// denied (1 all, 2 writing, 3 reading, 4 nothing). Both sides must agree. With 0x22 held, 0x20
// only reads but denies writing to a holder that writes, so it gets 5; 0x40 reads and denies
// nothing, so it gets 0. With 0x30 held, 0x40 wants to read and is refused, while 0x41 only writes
// and gets in.
TEST_F(Files, OpenModesShareBetweenProcessesLikeDos) {
  Put("COMMENTS.TXT", "old\r\n");
  const std::string path = Path("COMMENTS.TXT");
  struct Case {
    uint8_t held, tried;
    int want;
  };
  const Case cases[] = {
      {0x22, 0x42, 5}, {0x22, 0x22, 5}, {0x22, 0x20, 5}, {0x22, 0x40, 0},  // deny write held
      {0x42, 0x22, 5}, {0x42, 0x20, 5}, {0x42, 0x42, 0}, {0x42, 0x40, 0},  // a writer held
      {0x20, 0x20, 0}, {0x20, 0x42, 5}, {0x40, 0x42, 0}, {0x40, 0x12, 5},
      {0x12, 0x40, 5}, {0x02, 0x42, 0}, {0x30, 0x40, 5}, {0x30, 0x41, 0},
  };
  for (const Case& c : cases) {
    // The mode must be set before Open, which is when it counts. The holder lives for one round of
    // the loop, so no row sees the file held by the row before.
    SetOpenMode(c.held);
    RecordFile holder;
    ASSERT_EQ(holder.Open(path, 1), 0);
    // The child sets the mode in its own copy of the process, and its DOS error comes back as the
    // exit status.
    int got = InChild([&] {
      SetOpenMode(c.tried);
      RecordFile f;
      return f.Open(path, 1);
    });
    EXPECT_EQ(got, c.want) << std::hex << "held " << int(c.held) << " tried " << int(c.tried);
  }
  // Once the holder has closed, the refused open goes through.
  EXPECT_EQ(InChild([&] {
              SetOpenMode(0x42);
              RecordFile f;
              return f.Open(path, 1);
            }),
            0);
}

TEST_F(Files, DenyWriteTextFileKeepsOtherWritersOut) {
  Put("COMMENTS.TXT", "old\r\n");
  const std::string path = Path("COMMENTS.TXT");
  SetOpenMode(0x22);
  SharedTextFile comments;
  comments.AssignShared(path);
  // The file stays open in the parent while the child runs, so the child meets a holder that
  // writes and denies writing.
  ASSERT_EQ(comments.Append(), 0);
  int child = InChild([&] {
    int bad = 0;
    SharedTextFile t;
    t.AssignShared(path);
    SetOpenMode(0x22);
    if (t.Append() != 5) bad |= 1;
    SetOpenMode(0x42);
    if (t.Rewrite() != 5) bad |= 2;  // refused before anything is truncated
    SetOpenMode(0x40);
    std::string line;
    // Reading "old" back shows two things: a reader that denies nothing is let in, and the refused
    // Rewrite above left the contents alone.
    if (t.Reset() != 0 || t.ReadLine(line) != 0 || line != "old") bad |= 4;
    t.Close();
    return bad;
  });
  EXPECT_EQ(child, 0);
  EXPECT_EQ(comments.WriteLn("new"), 0);
  EXPECT_EQ(comments.Close(), 0);
  EXPECT_EQ(Get("COMMENTS.TXT"), "old\r\nnew\r\n");
}

// Only the last 128 bytes are searched for the mark, and the file is cut at the first one found
// there. With 300 letters and a mark, 301 bytes, the search starts at byte 173 and finds the mark
// at 300. In `early`, 202 bytes, it starts at byte 74, so the mark at byte 1 stays and the new
// text goes at the end.
TEST_F(Files, AppendCutsAtCtrlZInTheLastBlock) {
  struct Case {
    std::string before, after;
  };
  const std::string early = "a\x1A" + std::string(200, 'b');  // the mark lies before the last 128
  const Case cases[] = {
      {"hello\x1A\x1Ajunk", "hellonew"},
      {std::string(300, 'x') + "\x1A", std::string(300, 'x') + "new"},
      {early, early + "new"},
      {"", "new"},
      {"plain", "plainnew"},
  };
  SetOpenMode(0x42);
  for (const Case& c : cases) {
    Put("LOG.TXT", c.before);
    SharedTextFile t;
    t.AssignShared(Path("LOG.TXT"));
    ASSERT_EQ(t.Append(), 0);
    EXPECT_EQ(t.Write("new"), 0);
    EXPECT_EQ(t.Close(), 0);
    EXPECT_EQ(Get("LOG.TXT"), c.after);
  }
}

TEST_F(Files, TextOutputReachesTheFileOnlyInFullBlocksOrOnClose) {
  SharedTextFile t;
  t.AssignShared(Path("BULL.TXT"));
  ASSERT_EQ(t.Rewrite(), 0);
  EXPECT_EQ(t.Write(std::string(100, 'a')), 0);
  // 100 bytes do not fill a block of 128, so nothing has been written yet.
  EXPECT_EQ(fs::file_size(Path("BULL.TXT")), 0u);
  EXPECT_EQ(t.WriteLn(std::string(40, 'b')), 0);
  // 100 + 40 + 2 for CR LF makes 142 bytes: one block of 128 goes out and 14 wait for Close. Text
  // still in the buffer is not visible to anyone else reading the file.
  EXPECT_EQ(fs::file_size(Path("BULL.TXT")), 128u);
  EXPECT_EQ(t.Close(), 0);
  EXPECT_EQ(Get("BULL.TXT"), std::string(100, 'a') + std::string(40, 'b') + "\r\n");
}

// Every line of an open text file, read to its end.
std::vector<std::string> AllLines(SharedTextFile& t) {
  std::vector<std::string> lines;
  // Eof turns true at a Ctrl-Z as well as at the real end, so text after the mark is not returned.
  while (!t.Eof()) {
    std::string line;
    EXPECT_EQ(t.ReadLine(line), 0);
    lines.push_back(line);
  }
  return lines;
}

TEST_F(Files, ReadLineTakesCrLfAndLfAndCutsLongLines) {
  const std::string full(255, 'f');
  // The line of exactly 255 must not be followed by an extra empty one, and the 45 characters
  // beyond 255 in the next are dropped, not handed out as a line of their own. The final line has
  // no line end, only the Ctrl-Z.
  Put("HELP.TXT", "one\r\ntwo\n\r\n" + full + "\r\n" + std::string(300, 'x') + "\nlast\x1Ajunk");
  SetOpenMode(0x40);
  SharedTextFile t;
  t.AssignShared(Path("HELP.TXT"));
  ASSERT_EQ(t.Reset(), 0);
  const std::vector<std::string> lines = AllLines(t);
  const std::vector<std::string> want = {"one", "two", "", full, std::string(255, 'x'), "last"};
  EXPECT_EQ(lines, want);
  std::string line = "stale";
  // Reading at the end is no error, but it must clear the caller's string.
  EXPECT_EQ(t.ReadLine(line), 0);
  EXPECT_EQ(line, "");
  // State errors: 105 for writing to a file opened for reading, 104 for reading one opened for
  // writing, 103 for using one that is not open, which includes a second Close and a Reset that
  // failed.
  EXPECT_EQ(t.Write("x"), 105);
  EXPECT_EQ(t.Close(), 0);
  EXPECT_EQ(t.Close(), 103);
  t.AssignShared(Path("NONE.TXT"));
  EXPECT_EQ(t.Reset(), 2);
  EXPECT_EQ(t.ReadLine(line), 103);
  t.AssignShared(Path("OUT.TXT"));
  ASSERT_EQ(t.Rewrite(), 0);
  EXPECT_EQ(t.ReadLine(line), 104);
}

// The file is read in 64 KB pieces: a line, a long line and a CR LF cut by
// a piece's end come out as if read in one.
TEST_F(Files, ReadLineJoinsLinesAcrossReadPieces) {
  const std::string first(65400, 'p');
  const std::string cut(133, 'q');  // its CR is the piece's last byte, its LF the next one's first
  std::string bytes = first + "\r\n" + cut + "\r\n";
  // 65400 + 2 + 133 puts the CR at offset 65535 and its LF at 65536. The check guards this sum, as
  // other lengths would no longer test the split.
  ASSERT_EQ(bytes.size(), 65537u);
  // The 'r' line and its CR LF end at 130974, 98 bytes before the second piece does. The 300 's'
  // therefore start in one piece and go on in the next, and the cut to 255 must count across both.
  bytes += std::string(131072 - bytes.size() - 100, 'r') + "\r\n" + std::string(300, 's') + "\nend";
  Put("BIG.TXT", bytes);
  SetOpenMode(0x40);
  SharedTextFile t;
  t.AssignShared(Path("BIG.TXT"));
  ASSERT_EQ(t.Reset(), 0);
  const std::vector<std::string> lines = AllLines(t);
  const std::vector<std::string> want = {std::string(255, 'p'), cut, std::string(255, 'r'),
                                         std::string(255, 's'), "end"};
  EXPECT_EQ(lines, want);
  EXPECT_EQ(t.Close(), 0);
}

TEST_F(Files, AppendLineAddsWholeLinesAndCreatesWithTheGivenSpelling) {
  EXPECT_EQ(AppendLine(Path("Vekoil.1"), "first"), 0);
  EXPECT_EQ(AppendLine(Path("Vekoil.1"), "second"), 0);
  EXPECT_EQ(Get("Vekoil.1"), "first\r\nsecond\r\n");
  // A new file gets the caller's spelling, not capitals.
  EXPECT_FALSE(fs::exists(Path("VEKOIL.1")));
  EXPECT_EQ(AppendLine(Path("nodir/LOG"), "x"), 3);
  std::string out;
  EXPECT_EQ(ReadWholeFile(Path("Vekoil.1"), out), 0);
  EXPECT_EQ(out, "first\r\nsecond\r\n");
  EXPECT_EQ(ReadWholeFile(Path("NONE"), out), 2);
  EXPECT_EQ(ReadWholeFile(dir_.string(), out), 2);  // not a regular file: as if missing
}

TEST_F(Files, MakeDirectoryReportsWhatStoppedIt) {
  EXPECT_EQ(MakeDirectory(Path("INZIP")), 0);
  EXPECT_TRUE(fs::is_directory(Path("INZIP")));
  // A directory that already exists is an error here, not a success.
  EXPECT_EQ(MakeDirectory(Path("INZIP")), 5);
  EXPECT_EQ(MakeDirectory(Path("nodir/INZIP")), 3);
}

TEST_F(Files, ReplaceFileKeepsPermissionsAndWritesThroughLinks) {
  Put("real.dat", "old");
  fs::permissions(Path("real.dat"), fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read);
  fs::create_symlink(Path("real.dat"), Path("LINK.DAT"));
  ASSERT_EQ(ReplaceFile(Path("LINK.DAT"), "new"), 0);
  EXPECT_TRUE(fs::is_symlink(Path("LINK.DAT")));
  EXPECT_EQ(Get("real.dat"), "new");
  // The mask leaves only the read, write and execute bits to compare.
  EXPECT_EQ(fs::status(Path("real.dat")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(ReplaceFile(Path("nodir/X"), "x"), 3);
  // The real file and its link: neither the replacement nor the failed call left a temporary
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

// Replaced as named: a link there gives way to the new file, and the file it
// led to (or the name it led to, dangling) is left as it was.
TEST_F(Files, ReplaceFileAsNamedReplacesALinkNeverItsTarget) {
  Put("real.dat", "old");
  fs::create_symlink(Path("real.dat"), Path("link.dat"));
  fs::create_symlink(Path("absent.dat"), Path("DANGLE.DAT"));
  ASSERT_EQ(ReplaceFileAsNamed(Path("LINK.DAT"), "new"), 0);  // found in any letter case
  ASSERT_EQ(ReplaceFileAsNamed(Path("dangle.dat"), "new"), 0);
  EXPECT_EQ(Get("real.dat"), "old");
  // fs::exists follows links, so this asks about the target's own name: the write must not have
  // created it.
  EXPECT_FALSE(fs::exists(Path("absent.dat")));
  for (const char* name : {"link.dat", "DANGLE.DAT"}) {
    EXPECT_FALSE(fs::is_symlink(Path(name))) << name;
    EXPECT_EQ(Get(name), "new") << name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
}

TEST_F(Files, ReaderNeverSeesAShortOrMixedReplacement) {
  // The two contents differ in both length and letter, so a truncated, partial or mixed file
  // equals neither of them.
  const std::string a(64 * 1024, 'a');
  const std::string b(3000, 'b');
  const std::string path = Path("HISCORE.DAT");
  // Written before the fork, so the reader finds a complete file from its first read on.
  ASSERT_EQ(ReplaceFile(path, a), 0);
  pid_t writer = fork();
  if (writer == 0) {
    for (int i = 0; i < 200; ++i)
      if (ReplaceFile(path, i % 2 ? a : b) != 0) _exit(1);
    _exit(0);
  }
  ASSERT_GT(writer, 0);
  int bad = 0, status = 0;
  bool reaped = false;
  for (int reads = 0; reads < 200000 && !reaped; ++reads) {
    std::string seen;
    if (ReadWholeFile(path, seen) != 0 || (seen != a && seen != b)) ++bad;
    // WNOHANG gives 0 while the writer still runs, so reading goes on until it has ended. `reaped`
    // then keeps the wait below from asking for a child that is already gone.
    reaped = waitpid(writer, &status, WNOHANG) == writer;
  }
  if (!reaped) waitpid(writer, &status, 0);  // the read budget ran out first
  EXPECT_EQ(bad, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Every facility that opens a named file, each returning 0 or a DOS error.
struct Opener {
  const char* name;
  std::function<int(const std::string&)> open;
};

// Each entry works on an object of its own, so nothing stays open between calls. OpenNamedFile
// hands out a bare descriptor, which its entry must close itself; it stays -1 when the open is
// refused.
const Opener kOpeners[] = {
    {"OpenNamedFile",
     [](const std::string& p) {
       int fd = -1;
       int err = OpenNamedFile(p, O_RDONLY, fd);
       if (fd >= 0) close(fd);
       return err;
     }},
    {"RecordFile::Open", [](const std::string& p) { RecordFile f; return f.Open(p, 1); }},
    {"RecordFile::Create", [](const std::string& p) { RecordFile f; return f.Create(p, 1); }},
    {"SharedTextFile::Reset",
     [](const std::string& p) {
       SharedTextFile f;
       f.AssignShared(p);
       return f.Reset();
     }},
    {"SharedTextFile::Append",
     [](const std::string& p) {
       SharedTextFile f;
       f.AssignShared(p);
       return f.Append();
     }},
    {"ReadWholeFile", [](const std::string& p) { std::string out; return ReadWholeFile(p, out); }},
    {"AppendLine", [](const std::string& p) { return AppendLine(p, "x"); }},
};

// A directory or a FIFO under the name is refused as a missing file, and the
// FIFO never blocks the open (the test would hang); a lower-case name is the
// file asked for in capitals.
TEST_F(Files, EveryOpenResolvesCaseAndRefusesWhatIsNotARegularFile) {
  fs::create_directory(Path("VEKOIL.HLP"));
  ASSERT_EQ(mkfifo(Path("DOOR.SYS").c_str(), 0666), 0);
  for (const Opener& o : kOpeners) {
    EXPECT_EQ(o.open(Path("VEKOIL.HLP")), kDosFileNotFound) << o.name;
    EXPECT_EQ(o.open(Path("door.sys")), kDosFileNotFound) << o.name;
    // Made anew for each opener, because some of them change the file: AppendLine adds to it.
    Put("oiluser.dat", "data");
    EXPECT_EQ(o.open(Path("OILUSER.DAT")), 0) << o.name;
    EXPECT_FALSE(fs::exists(Path("OILUSER.DAT"))) << o.name << ": a second file was made";
    fs::remove(Path("oiluser.dat"));
  }
  // Checked after all openers have run: those that can create a file must not have put one in
  // place of the directory or the FIFO.
  EXPECT_TRUE(fs::is_directory(Path("VEKOIL.HLP")));
  EXPECT_TRUE(fs::is_fifo(Path("DOOR.SYS")));
}

TEST_F(Files, ResolvesTheLastComponentAndKeepsTheStatedNameForNewFiles) {
  Put("hiscore.dat", "");
  Put("Door.Sys", "");
  const std::string d = dir_.string();
  EXPECT_EQ(ResolvePath(d + "/HISCORE.DAT"), d + "/hiscore.dat");
  EXPECT_EQ(ResolvePath(d + "/DOOR.SYS"), d + "/Door.Sys");
  // With no match in any case the path comes back as given, which is how a new file gets its
  // stated name.
  EXPECT_EQ(ResolvePath(d + "/OILUSER.DAT"), d + "/OILUSER.DAT");
  EXPECT_TRUE(NamedFilePresent(d + "/HISCORE.DAT"));
  EXPECT_FALSE(NamedFilePresent(d + "/OILUSER.DAT"));
  ASSERT_EQ(AppendLine(d + "/VEKOIL.1", "log"), 0);
  EXPECT_TRUE(fs::exists(Path("VEKOIL.1")));
  ASSERT_EQ(ReplaceFile(d + "/HISCORE.DAT", "new"), 0);
  EXPECT_EQ(Get("hiscore.dat"), "new");
  EXPECT_FALSE(fs::exists(Path("HISCORE.DAT")));
}

TEST_F(Files, CreateWholeNeverReplacesAnotherProcesssFile) {
  bool created = false;
  ASSERT_EQ(CreateWhole(Path("OILUSER.DAT"), "first", &created), 0);
  EXPECT_TRUE(created);
  // An existing file counts as success, also under another spelling; only `created` tells the
  // caller that its bytes were not used.
  ASSERT_EQ(CreateWhole(Path("oiluser.dat"), "second", &created), 0);
  EXPECT_FALSE(created);
  EXPECT_EQ(Get("OILUSER.DAT"), "first");
  EXPECT_FALSE(fs::exists(Path("oiluser.dat")));
  EXPECT_EQ(CreateWhole(Path("nodir/X.DAT"), "x"), 3);

  // Many processes creating at once: one file, whole, and no temporary left.
  constexpr int kProcs = 16;
  std::vector<pid_t> pids;
  for (int i = 0; i < kProcs; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      bool mine = false;
      // Each process writes its own letter, so bytes from two of them in one file would show.
      int err = CreateWhole(Path("HISCORE.DAT"), std::string(549, static_cast<char>('a' + i)),
                            &mine);
      // 1 for the process that made the file, 0 for one that found it there, 2 for an error. With
      // 2 ruled out below, the sum of the statuses is the number of winners.
      _exit(err != 0 ? 2 : mine ? 1 : 0);
    }
    pids.push_back(pid);
  }
  int winners = 0;
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2);
    winners += WEXITSTATUS(status);
  }
  EXPECT_EQ(winners, 1);
  std::string bytes = Get("HISCORE.DAT");
  ASSERT_EQ(bytes.size(), 549u);
  EXPECT_EQ(bytes, std::string(549, bytes[0]));
  // OILUSER.DAT from above and HISCORE.DAT.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(Files, SetAsideKeepsEveryEarlierCopyAndLooksAgainFirst) {
  // The caller's own test for damage, run again by SetAsideDamaged: missing, not a regular file,
  // or under 4 bytes.
  auto is_short = [](const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 4;
  };
  Put("OILUSER.BAD", "older");
  Put("oiluser.ba1", "old");
  Put("OILUSER.DAT", "x");
  // BAD is taken, and BA1 too although it is spelled in lower case, so the next free name is BA2.
  SetAsideResult r = SetAsideDamaged(Path("OILUSER.DAT"), is_short);
  EXPECT_EQ(r.outcome, SetAside::kMoved);
  EXPECT_EQ(r.kept_as, Path("OILUSER.BA2"));
  EXPECT_EQ(Get("OILUSER.BA2"), "x");
  EXPECT_EQ(Get("OILUSER.BAD"), "older");
  EXPECT_EQ(Get("oiluser.ba1"), "old");
  EXPECT_FALSE(fs::exists(Path("OILUSER.DAT")));
  // `is_short` is true for a missing file as well, yet the answer must be kGone, not kMoved.
  EXPECT_EQ(SetAsideDamaged(Path("OILUSER.DAT"), is_short).outcome, SetAside::kGone);

  Put("OILUSER.DAT", "whole");  // another node replaced it meanwhile
  EXPECT_EQ(SetAsideDamaged(Path("OILUSER.DAT"), is_short).outcome, SetAside::kNotDamaged);
  EXPECT_EQ(Get("OILUSER.DAT"), "whole");

  fs::create_directory(Path("hiscore.dat"));  // moved whole, under the resolved name
  r = SetAsideDamaged(Path("HISCORE.DAT"), is_short);
  EXPECT_EQ(r.outcome, SetAside::kMoved);
  // The stem keeps the spelling found on disk; the new extension is in capitals.
  EXPECT_EQ(r.kept_as, Path("hiscore.BAD"));
  EXPECT_TRUE(fs::is_directory(Path("hiscore.BAD")));
}

}  // namespace
}  // namespace vek
