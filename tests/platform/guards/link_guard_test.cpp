/*
 * Checks what protects a work directory: writes that refuse to go through a symbolic link, links
 * moved aside, a limit on file size, leftovers of ended processes, and locks that name their
 * holder. The link tests start from a link in `w` that leads to a file outside it, and look at
 * both ends afterwards. The process tests fork a child and bring it into a known state first,
 * since what they ask about it depends on that state.
 */
#include "platform/guards/link_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/files.h"
#include "platform/guards/work_dirs.h"
#include "platform/process/process_info.h"
#include "support/temp_dir.h"

namespace vek {
namespace {

namespace fs = std::filesystem;

class LinkGuard : public test::TempDirTest {
 protected:
  LinkGuard() : TempDirTest("vek_linkguard_") {}

  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directories(Path("w"));
    std::ofstream(Path("victim")) << "VICTIM";
    fs::create_symlink(Path("victim"), Path("w/NAME.DAT"));
  }
  // A failed read marks the test as failed, so an empty result is not taken for an empty file.
  std::string Text(const std::string& name) {
    std::string text;
    EXPECT_EQ(ReadWholeFile(Path(name), text), 0);
    return text;
  }
};

TEST_F(LinkGuard, WritesThatDoNotFollowLeaveTheTargetAlone) {
  // Replaced whole: the link goes, its target stays.
  ASSERT_EQ(ReplaceFile(Path("w/NAME.DAT"), "NEW", FollowLinks::kNo), 0);
  // EntryKindOf does not follow links, so kFile means that the link itself is gone.
  EXPECT_EQ(EntryKindOf(Path("w/NAME.DAT")), EntryKind::kFile);
  EXPECT_EQ(Text("w/NAME.DAT"), "NEW");
  EXPECT_EQ(Text("victim"), "VICTIM");
  // Appended to: refused.
  fs::create_symlink(Path("victim"), Path("w/LOG"));
  EXPECT_NE(AppendLine(Path("w/LOG"), "line", FollowLinks::kNo), 0);
  EXPECT_EQ(Text("victim"), "VICTIM");
  // The door's writes follow a link as before.
  ASSERT_EQ(AppendLine(Path("w/LOG"), "line"), 0);
  // The old text had no line end, so the new line joins on directly.
  EXPECT_EQ(Text("victim"), "VICTIM" "line\r\n");
}

TEST_F(LinkGuard, ALinkIsSetAsideItselfUnderTheNextFreeName) {
  std::ofstream(Path("w/NAME.BAD")) << "earlier";
  const LinkAside aside = SetLinkAside(Path("w/name.dat"));  // found whatever its case
  EXPECT_TRUE(aside.was_link);
  // NAME.BAD is taken, so BA1 is next; the stem has the case found on disk, not the one asked for.
  EXPECT_EQ(aside.kept_as, Path("w/NAME.BA1"));
  EXPECT_EQ(fs::read_symlink(Path("w/NAME.BA1")), Path("victim"));
  // symlink_status looks at the name itself, so a link still there would be noticed even if its
  // target were missing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("w/NAME.DAT"))));
  EXPECT_EQ(Text("w/NAME.BAD"), "earlier");
  // A file is no link: left where it is.
  EXPECT_FALSE(SetLinkAside(Path("w/NAME.BAD")).was_link);
  EXPECT_TRUE(fs::exists(Path("w/NAME.BAD")));
}

TEST_F(LinkGuard, AWriteBeyondTheFileSizeLimitIsToldApartFromOtherFailures) {
  pid_t pid = fork();
  if (pid == 0) {
    // Set in a child, so the limit does not reach the test process and the tests after this one.
    LimitWrittenFileSize(1000);
    const int big = ReplaceFile(Path("w/BIG"), std::string(5000, 'x'));
    const bool room = LastWriteFailedForRoom();
    // A second failure with another cause: the answer must follow the latest write and not stay
    // true from the one before.
    const int nowhere = ReplaceFile(Path("nowhere/BIG"), "x");
    const bool other = !LastWriteFailedForRoom();
    _exit((big == 101 ? 0 : 1) | (room ? 0 : 2) | (nowhere != 0 ? 0 : 4) | (other ? 0 : 8));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The write that ran out of room left no partial file under the name.
  EXPECT_FALSE(fs::exists(Path("w/BIG")));
}

TEST(ProcessInfo, AStoppedProcessAndAZombieAreToldAsSuch) {
  pid_t pid = fork();
  if (pid == 0) {
    pause();
    _exit(0);
  }
  kill(pid, SIGSTOP);
  int status = 0;
  // WUNTRACED makes the wait return once the child has stopped, so its state is not read too
  // early.
  waitpid(pid, &status, WUNTRACED);
  ProcessState state = ReadProcessState(pid);
  EXPECT_TRUE(state.running);
  EXPECT_TRUE(state.stopped);
  EXPECT_GE(state.seconds, 0);
  EXPECT_NE(DescribeProcess(pid).find(", stopped, started "), std::string::npos)
      << DescribeProcess(pid);
  // Killed and not yet reaped: a zombie runs no more.
  kill(pid, SIGKILL);
  // The signal takes effect a little later, so this looks up to 200 times, 10 ms apart: about two
  // seconds at most.
  for (int i = 0; i < 200 && ReadProcessState(pid).running; ++i) usleep(10000);
  EXPECT_FALSE(ReadProcessState(pid).running);
  EXPECT_FALSE(ProcessRunning(pid));
  // Reaped only now: until then the zombie keeps its number, so no new process can take it and
  // look alive.
  waitpid(pid, nullptr, 0);
}

TEST_F(LinkGuard, ALeftoverOfAZombieGoesAndALockNamesItsHolder) {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  for (int i = 0; i < 200 && ReadProcessState(pid).running; ++i) usleep(10000);
  // The name carries the number of the process that owned it. That process is a zombie, which
  // counts as ended, so the directory may go.
  fs::create_directories(Path("w/.pkzip-" + std::to_string(pid) + "-abcdef"));
  EXPECT_EQ(RemoveLeftovers(Path("w"), {".pkzip-"}).size(), 1u);
  waitpid(pid, nullptr, 0);

  // 0 means that nobody holds the lock.
  EXPECT_EQ(LockHolder(Path("w")), 0);
  {
    FileLock lock(Path("w"));
    ASSERT_TRUE(lock.Held());
    EXPECT_EQ(LockHolder(Path("w")), CurrentProcessId());
    // Moving a damaged file aside in a directory this process locks does
    // not wait on its own lock.
    std::ofstream(Path("w/OIL-2.DAT")) << "x";
    EXPECT_EQ(SetAsideDamaged(Path("w/OIL-2.DAT"), [](const std::string&) { return true; }).outcome,
              SetAside::kMoved);
  }
  // The lock ended with the block above, so there is no holder again.
  EXPECT_EQ(LockHolder(Path("w")), 0);
}

}  // namespace
}  // namespace vek
