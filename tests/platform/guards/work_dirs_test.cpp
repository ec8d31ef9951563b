/*
 * Tries the clean-up of work directories and the containment check on real files, links and
 * process ids. One test fills a directory with entries named after a live and an ended process,
 * then compares what RemoveLeftovers reports with what is still on disk. The other asks about
 * paths that reach a directory through a link or "..", and about missing ones.
 */
#include "platform/guards/work_dirs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vek {
namespace {

namespace fs = std::filesystem;

class WorkDirs : public test::TempDirTest {
 protected:
  WorkDirs() : TempDirTest("vek_workdirs_") {}
};

// The id of a process that has ended.
int EndedProcess() {
  // The child has to be waited for: until then it is a zombie, and its id still belongs to an
  // existing process.
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return static_cast<int>(pid);
}

TEST_F(WorkDirs, LeftoversOfEndedRunsGoAndNothingElse) {
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(CurrentProcessId());
  fs::create_directories(Path("w/.unpack-" + dead + "-abc/files"));
  std::ofstream(Path("w/.unpack-" + dead + "-abc/files/OIL-2.DAT")) << "x";
  fs::create_directories(Path("outside"));
  std::ofstream(Path("outside/KEEP")) << "x";
  fs::create_directory_symlink(Path("outside"), Path("w/.pkzip-" + dead + "-link"));
  // Of these names only the first goes, though no prefix passed below matches it. ".other." has no
  // number between id and ".tmp", ".unpack-x-1" has no id, and ".unpack-" with the dead id stays
  // for want of a second dash and suffix.
  for (const std::string& name : std::vector<std::string>{
           ".VOIBBS.DAT." + dead + ".0.tmp", ".VOIBBS.DAT." + alive + ".0.tmp",
        ".unpack-" + alive + "-xyz", std::string(".unpack-x-1"), std::string("VOIBBS.DAT"),
        ".other." + dead + ".tmp",
        ".unpack-" + dead})
    std::ofstream(Path("w/" + name)) << "x";

  std::vector<std::string> removed = RemoveLeftovers(Path("w"), {".unpack-", ".pkzip-"});
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{".VOIBBS.DAT." + dead + ".0.tmp",
                                               ".pkzip-" + dead + "-link",
                                               ".unpack-" + dead + "-abc"}));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(Path("w"))) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  std::vector<std::string> kept = {".VOIBBS.DAT." + alive + ".0.tmp", ".other." + dead + ".tmp",
                                   ".unpack-" + dead, ".unpack-" + alive + "-xyz", ".unpack-x-1",
                                   "VOIBBS.DAT"};
  // Sorted at run time, as the order of the two ".unpack-" names with ids depends on their digits.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(left, kept);
  EXPECT_TRUE(fs::exists(Path("outside/KEEP")));  // a link is removed, never followed
}

TEST_F(WorkDirs, ADirectoryHoldsItselfWhatLiesBelowAndWhatALinkLeadsTo) {
  fs::create_directories(Path("bbs/INFILES"));
  fs::create_directory_symlink(Path(""), Path("bbs/UP"));
  const std::string program = Path("bbs");
  EXPECT_TRUE(DirectoryHolds(Path("bbs/UP"), program));
  EXPECT_TRUE(DirectoryHolds(Path("bbs/INFILES/../.."), program));
  EXPECT_FALSE(DirectoryHolds(Path("bbs/INFILES"), program));
  EXPECT_FALSE(DirectoryHolds(Path("missing"), program));
  // A missing path gives opposite answers by position: as the first argument it holds nothing, as
  // the second it counts as held.
  EXPECT_TRUE(DirectoryHolds(Path("bbs"), Path("missing")));
  EXPECT_EQ(ResolvedDirectory(Path("bbs/UP/bbs/..")), ResolvedDirectory(Path("")));
}

}  // namespace
}  // namespace vek
