/*
 * Checks copying and deleting on real files under the fixture's directory. Copies are judged by
 * result code, by the sizes reported to the progress callback and by the target's bytes; deletions
 * by what is left on disk, including a file that is reachable only through a link out of the tree.
 */
#include "transport/file_moves.h"

#include <gtest/gtest.h>

#include "mail_fixture.h"

namespace vek {
namespace {

class FileMovesTest : public test::MailTest {};

TEST_F(FileMovesTest, CopiesInPiecesOf48K) {
  std::string data(100000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  WriteFile(Path("a.vo"), data);
  WriteFile(Path("b.vo"), "an older file, longer than nothing");
  std::vector<size_t> pieces;
  // 48K is 49152 bytes, so 100000 splits into two full pieces (98304) and a last one of 1696. The
  // target already exists and must be replaced whole.
  EXPECT_EQ(CopyFile(Path("a.vo"), Path("b.vo"), [&](size_t n) { pieces.push_back(n); }), 0);
  EXPECT_EQ(pieces, (std::vector<size_t>{49152, 49152, 1696}));
  EXPECT_EQ(ReadFile(Path("b.vo")), data);

  pieces.clear();
  WriteFile(Path("empty"), "");
  // An empty source still creates its target, but the callback is never called.
  EXPECT_EQ(CopyFile(Path("empty"), Path("empty2"), [&](size_t n) { pieces.push_back(n); }), 0);
  EXPECT_TRUE(pieces.empty());
  EXPECT_EQ(ReadFile(Path("empty2")), "");
}

TEST_F(FileMovesTest, CopyResultCodes) {
  WriteFile(Path("a"), "abc");
  // The codes tell a missing source file (2) from a missing source directory (3); a target that
  // cannot be made gives 1.
  EXPECT_EQ(CopyFile(Path("missing"), Path("b")), 2);
  EXPECT_EQ(CopyFile(Path("nodir/missing"), Path("b")), 3);
  EXPECT_EQ(CopyFile(Path("a"), Path("nodir/b")), 1);
  // A file copied onto itself (here through a link) is left as it was.
  std::filesystem::create_symlink(Path("a"), Path("same"));
  EXPECT_EQ(CopyFile(Path("a"), Path("same")), 1);
  EXPECT_EQ(ReadFile(Path("a")), "abc");
  EXPECT_FALSE(Exists(Path("b")));
}

TEST_F(FileMovesTest, DeleteTreeEmptiesAndRemovesButNeverFollowsLinks) {
  WriteFile(Path("keep/outside.dat"), "mine");
  WriteFile(Path("tree/a.dat"), "1");
  WriteFile(Path("tree/sub/deeper/b.dat"), "2");
  std::filesystem::create_directory_symlink(Path("keep"), Path("tree/link"));

  EXPECT_TRUE(DeleteFilesInTree(Path("tree") + "/"));
  // The files and the link are gone, while real directories stay, even those now empty.
  EXPECT_EQ(Names(Path("tree")), (std::vector<std::string>{"sub"}));
  EXPECT_TRUE(std::filesystem::is_directory(Path("tree/sub/deeper")));

  WriteFile(Path("tree/c.dat"), "3");
  EXPECT_TRUE(DeleteTree(Path("tree") + "/"));
  EXPECT_FALSE(Exists(Path("tree")));
  EXPECT_EQ(ReadFile(Path("keep/outside.dat")), "mine");
  EXPECT_FALSE(DeleteTree(Path("tree")));
}

TEST_F(FileMovesTest, DeleteIfExistsRemovesFilesOnly) {
  WriteFile(Path("file"), "");
  std::filesystem::create_directory(Path("x"));
  DeleteIfExists(Path("file"));
  // The second call finds nothing and must pass quietly.
  DeleteIfExists(Path("file"));
  DeleteIfExists(Path("x"));  // a directory is not a file
  EXPECT_FALSE(Exists(Path("file")));
  EXPECT_TRUE(DirectoryExists(Path("x")));
}

}  // namespace
}  // namespace vek
