// Copying, deleting and creating files and directories for the league's
// working directories.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace vek {

constexpr size_t kCopyPieceSize = 49152;

// Copies `source` to `target` (created or replaced) in pieces of at most
// 48 KB. Result: 0 when all went well; the DOS error number of the lookup
// (2, 3) when the source cannot be found; 1 for a failing open, create,
// read, write or close; 98 when the disk is full. A failed copy leaves no
// target behind. `on_piece`, when given, is told the size of every piece.
int CopyFile(const std::string& source, const std::string& target,
             const std::function<void(size_t)>& on_piece = {});

bool DirectoryExists(const std::string& path);
// Deletes the file when there is one.
void DeleteIfExists(const std::string& path);
// True when `dir` is the program directory (the current one) or one above
// it, the root among them: no routine here empties such a directory.
bool HoldsProgramDirectory(const std::string& dir);
// Deletes everything inside the directory (symbolic links themselves, never
// what they point to), then the directory itself. A trailing "/" is
// ignored. False when something could not be deleted, and at once (nothing
// deleted) for a directory that holds the program directory.
bool DeleteTree(const std::string& dir);
// The same, but every directory is kept.
bool DeleteFilesInTree(const std::string& dir);
// The same as DeleteTree, but the directory itself is kept: a run killed
// part way never leaves it missing.
bool EmptyDirectory(const std::string& dir);

}  // namespace vek
