/*
 * Checks how a stated file name finds its file on a disk where case matters, and what happens when
 * the name is taken by something else. Names are resolved first, so a file spelled otherwise is
 * used and no second one appears beside it. Opening, replacing, creating whole and setting aside
 * are each tried on real files in a temporary directory, and creation also by forked processes
 * racing for one name. Failures come back as DOS error numbers, with 0 for success.
 */
#include "platform/file_resolver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace vek {
namespace {

namespace fs = std::filesystem;

// Put and Get use the name exactly as given, without the resolver, so a test can tell which
// spelling is really on the disk.
class Resolver : public test::TempDirTest {
 protected:
  Resolver() : TempDirTest("vek_resolver_") {}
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

// Every facility that opens a named file, each returning 0 or a DOS error.
struct Opener {
  const char* name;
  std::function<int(const std::string&)> open;
};

// An opener added to this table goes through the same refusal and case checks as the others.
const Opener kOpeners[] = {
    {"OpenNamedFile",
     [](const std::string& p) {
       int fd = -1;
       int err = OpenNamedFile(p, O_RDONLY, fd);
       // Closed only when the open gave a descriptor, so a refused name leaves nothing to close.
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
TEST_F(Resolver, EveryOpenResolvesCaseAndRefusesWhatIsNotARegularFile) {
  fs::create_directory(Path("VEKOIL.HLP"));
  ASSERT_EQ(mkfifo(Path("DOOR.SYS").c_str(), 0666), 0);
  // The directory is asked for by its exact name and the FIFO by another case, so the refusal must
  // hold after resolving too.
  for (const Opener& o : kOpeners) {
    EXPECT_EQ(o.open(Path("VEKOIL.HLP")), kDosFileNotFound) << o.name;
    EXPECT_EQ(o.open(Path("door.sys")), kDosFileNotFound) << o.name;
    // Made anew for each opener, since some of them change the file: AppendLine adds a line to it.
    Put("oiluser.dat", "data");
    EXPECT_EQ(o.open(Path("OILUSER.DAT")), 0) << o.name;
    EXPECT_FALSE(fs::exists(Path("OILUSER.DAT"))) << o.name << ": a second file was made";
    fs::remove(Path("oiluser.dat"));
  }
  EXPECT_TRUE(fs::is_directory(Path("VEKOIL.HLP")));
  EXPECT_TRUE(fs::is_fifo(Path("DOOR.SYS")));
}

TEST_F(Resolver, ResolvesTheLastComponentAndKeepsTheStatedNameForNewFiles) {
  Put("hiscore.dat", "");
  Put("Door.Sys", "");
  const std::string d = dir_.string();
  EXPECT_EQ(ResolvePath(d + "/HISCORE.DAT"), d + "/hiscore.dat");
  EXPECT_EQ(ResolvePath(d + "/DOOR.SYS"), d + "/Door.Sys");
  // With no match in any case, the name comes back as it was asked for, and a new file gets that
  // spelling.
  EXPECT_EQ(ResolvePath(d + "/OILUSER.DAT"), d + "/OILUSER.DAT");
  EXPECT_TRUE(NamedFilePresent(d + "/HISCORE.DAT"));
  EXPECT_FALSE(NamedFilePresent(d + "/OILUSER.DAT"));
  ASSERT_EQ(AppendLine(d + "/VEKOIL.1", "log"), 0);
  EXPECT_TRUE(fs::exists(Path("VEKOIL.1")));
  // The new content goes to the existing lower-case file; the capitals in the request make no
  // second one.
  ASSERT_EQ(ReplaceFile(d + "/HISCORE.DAT", "new"), 0);
  EXPECT_EQ(Get("hiscore.dat"), "new");
  EXPECT_FALSE(fs::exists(Path("HISCORE.DAT")));
}

TEST_F(Resolver, CreateWholeNeverReplacesAnotherProcesssFile) {
  bool created = false;
  ASSERT_EQ(CreateWhole(Path("OILUSER.DAT"), "first", &created), 0);
  EXPECT_TRUE(created);
  // Finding the file already there is success too. Only the flag tells the caller that its own
  // bytes were not the ones stored.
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
      // Each child writes 549 copies of its own letter, so bytes from two children in one file
      // would show.
      int err = CreateWhole(Path("HISCORE.DAT"), std::string(549, static_cast<char>('a' + i)),
                            &mine);
      // The exit status carries the result: 2 for an error, 1 for having made the file, 0 for
      // having found it. _exit keeps the child from going on into the parent's tests.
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
    // Status 2 is ruled out just above, so the sum is the number of children that made the file.
    winners += WEXITSTATUS(status);
  }
  EXPECT_EQ(winners, 1);
  std::string bytes = Get("HISCORE.DAT");
  ASSERT_EQ(bytes.size(), 549u);
  EXPECT_EQ(bytes, std::string(549, bytes[0]));
  // Just OILUSER.DAT and HISCORE.DAT; a leftover temporary would make it 3.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(Resolver, SetAsideKeepsEveryEarlierCopyAndLooksAgainFirst) {
  // The damage test is the caller's. Here a missing name, anything but a regular file, or fewer
  // than 4 bytes counts as damaged.
  auto is_short = [](const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 4;
  };
  Put("OILUSER.BAD", "older");
  Put("oiluser.ba1", "old");
  Put("OILUSER.DAT", "x");
  SetAsideResult r = SetAsideDamaged(Path("OILUSER.DAT"), is_short);
  EXPECT_EQ(r.outcome, SetAside::kMoved);
  // .BAD is taken, and .BA1 is too although it is spelled in lower case, so the copy becomes .BA2.
  EXPECT_EQ(r.kept_as, Path("OILUSER.BA2"));
  EXPECT_EQ(Get("OILUSER.BA2"), "x");
  EXPECT_EQ(Get("OILUSER.BAD"), "older");
  EXPECT_EQ(Get("oiluser.ba1"), "old");
  EXPECT_FALSE(fs::exists(Path("OILUSER.DAT")));
  // is_short is true for a missing file as well, so a vanished file must be told apart from a
  // damaged one.
  EXPECT_EQ(SetAsideDamaged(Path("OILUSER.DAT"), is_short).outcome, SetAside::kGone);

  Put("OILUSER.DAT", "whole");  // another node replaced it meanwhile
  EXPECT_EQ(SetAsideDamaged(Path("OILUSER.DAT"), is_short).outcome, SetAside::kNotDamaged);
  EXPECT_EQ(Get("OILUSER.DAT"), "whole");

  fs::create_directory(Path("hiscore.dat"));  // moved whole, under the resolved name
  r = SetAsideDamaged(Path("HISCORE.DAT"), is_short);
  EXPECT_EQ(r.outcome, SetAside::kMoved);
  // The stem keeps the spelling found on the disk, and only the extension is new.
  EXPECT_EQ(r.kept_as, Path("hiscore.BAD"));
  EXPECT_TRUE(fs::is_directory(Path("hiscore.BAD")));
}

}  // namespace
}  // namespace vek
