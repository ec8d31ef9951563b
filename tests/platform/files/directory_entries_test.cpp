#include "platform/files/directory_entries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace vek {
namespace {

namespace fs = std::filesystem;

class DirectoryEntries : public test::TempDirTest {
 protected:
  DirectoryEntries() : TempDirTest("vek_entries_") {}
};

// A link reads as a link, whatever it points to, so a walk that descends
// into directories only never leaves the tree through one.
TEST_F(DirectoryEntries, ListingGivesEachKindWithoutFollowingLinks) {
  fs::create_directories(Path("tree/sub"));
  std::ofstream(Path("tree/a.dat")) << "1";
  ASSERT_EQ(mkfifo(Path("tree/pipe").c_str(), 0666), 0);
  fs::create_directory_symlink(Path("tree/sub"), Path("tree/to_dir"));
  fs::create_symlink(Path("tree/a.dat"), Path("tree/to_file"));
  fs::create_symlink(Path("nowhere"), Path("tree/dangling"));

  std::vector<DirectoryEntry> entries;
  ASSERT_TRUE(ListEntries(Path("tree"), entries));
  std::vector<std::pair<std::string, EntryKind>> got;
  for (const DirectoryEntry& e : entries) got.emplace_back(e.name, e.kind);
  const std::vector<std::pair<std::string, EntryKind>> want = {
      {"a.dat", EntryKind::kFile},     {"dangling", EntryKind::kLink},
      {"pipe", EntryKind::kOther},     {"sub", EntryKind::kDirectory},
      {"to_dir", EntryKind::kLink},    {"to_file", EntryKind::kLink},
  };
  EXPECT_EQ(got, want);

  EXPECT_EQ(EntryKindOf(Path("tree/missing")), EntryKind::kNone);
  EXPECT_FALSE(ListEntries(Path("missing"), entries));
  EXPECT_TRUE(entries.empty());
}

// Only a name already in use counts as taken: any other failure must not
// send a caller on to the next name for ever.
TEST_F(DirectoryEntries, LinkNewNameNeverReplacesAndTellsWhyItFailed) {
  std::ofstream(Path("temp")) << "new";
  std::ofstream(Path("2.msg")) << "old";
  bool taken = false;
  EXPECT_EQ(LinkNewName(Path("temp"), Path("2.msg"), taken), 5);
  EXPECT_TRUE(taken);
  EXPECT_EQ(LinkNewName(Path("temp"), Path("nodir/3.msg"), taken), 2);
  EXPECT_FALSE(taken);
  EXPECT_EQ(LinkNewName(Path("temp"), Path("3.msg"), taken), 0);
  EXPECT_FALSE(taken);
  std::ifstream old(Path("2.msg"));
  std::string text;
  old >> text;
  EXPECT_EQ(text, "old");
  EXPECT_TRUE(fs::equivalent(Path("temp"), Path("3.msg")));
}

}  // namespace
}  // namespace vek
