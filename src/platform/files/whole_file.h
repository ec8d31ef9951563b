// Whole files: replaced in one step, read in one go or piece by piece,
// appended to by one line at a time, written under a unique name, copied,
// or set aside when damaged.
// Names are resolved as every named file's are (file_resolver.h), except
// where a path is said to be taken as it stands.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace vek {

// Whether a write to a name that is a symbolic link reaches the link's
// target (kYes, as a rewrite in place would) or never does (kNo: a whole
// file replaces the link itself, an append is refused).
enum class FollowLinks { kYes, kNo };

// Writes `bytes` to a temporary file in the same directory, flushes it and
// renames it over `path` (resolved), so a reader never sees a short or mixed
// file. Returns 0 or a DOS error number.
int ReplaceFile(const std::string& path, std::string_view bytes,
                FollowLinks follow = FollowLinks::kYes);

// As ReplaceFile, but the name itself (resolved in its letter case) is
// replaced and never followed: a symbolic link there is replaced by the new
// file, its target left as it was. For files in a directory other users may
// write to, after the caller has refused a link it found.
int ReplaceFileAsNamed(const std::string& path, std::string_view bytes);

// Reads a whole file; returns 0 or a DOS error number.
int ReadWholeFile(const std::string& path, std::string& out);

// Reads a whole file opened for reading only, telling a file that would not
// open from one that would not read.
enum class TextLoad { kOk, kOpenFailed, kReadFailed };
TextLoad LoadTextFile(const std::string& path, std::string& out);

// A named file read piece by piece from its start, opened for reading as
// OpenNamedFile opens it (so a FIFO or a device is refused, never waited
// on); closed when the reader goes.
class PieceReader {
 public:
  PieceReader() = default;
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;
  ~PieceReader();
  // 0 or a DOS error number.
  int Open(const std::string& path);
  // The next piece, at most `size` bytes: its length, 0 at the end of the
  // file, -1 on a read error.
  std::ptrdiff_t Read(void* data, size_t size);

 private:
  int fd_ = -1;
};

// Creates one directory (`mode` less the umask); returns 0 or a DOS error
// number (5 when it already exists, 3 when its parent is missing).
int MakeDirectory(const std::string& path, int mode = 0777);

// Appends one CR LF line in a single write (open, append, close), creating
// the file with the given name when there is none. Returns 0 or a DOS error
// number.
// With FollowLinks::kNo a symbolic link under the name is not opened (DOS
// error 3).
int AppendLine(const std::string& path, std::string_view line,
               FollowLinks follow = FollowLinks::kYes);

// Writes `bytes` to a new file named `prefix` (taken as it stands) and six
// characters of its own, with the mode the umask gives. Returns 0 and its
// path, or a DOS error number (nothing is left behind then).
int WriteUniqueFile(const std::string& prefix, std::string_view bytes, std::string& path_out);

// Copies `source` to `target` (both taken as they stand; the target created
// with the mode the umask gives, or emptied) in pieces of at most
// `piece_size` bytes, telling `on_piece`, when given, the size of each. A
// copy that fails part way is removed, so no half copy is taken for the
// whole; a target that is the source under another name is left alone.
enum class CopyEnd { kCopied, kNoSource, kSameFile, kFailed, kDiskFull };
struct CopyResult {
  CopyEnd end = CopyEnd::kCopied;
  int lookup_error = 0;  // with kNoSource: the DOS error number (2, 3, ...)
};
CopyResult CopyInPieces(const std::string& source, const std::string& target, size_t piece_size,
                        const std::function<void(size_t)>& on_piece = {});

// Moves a damaged file aside. Under a lock on its directory that every
// process doing this takes, the entry now under `path` (resolved) is looked
// at again and moved only when `damaged(path_found)` still holds, to the
// first free name of its stem with the extension BAD, then BA1 to BA9, then
// B10 to B99 (OILUSER.BAD, OILUSER.BA1, ...), never over an existing file.
enum class SetAside { kMoved, kNotDamaged, kGone };
struct SetAsideResult {
  SetAside outcome = SetAside::kGone;
  std::string kept_as;  // the new path when moved
  int error = 0;        // a DOS error number when the move failed
};
SetAsideResult SetAsideDamaged(const std::string& path,
                               const std::function<bool(const std::string&)>& damaged);

// True when a file name has an extension SetAsideDamaged gives (BAD, BA1 to
// BA9, B10 to B99; any letter case).
bool IsSetAsideName(std::string_view name);

}  // namespace vek
