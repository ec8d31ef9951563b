#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vek {
namespace {

uint8_t g_open_mode = 2;

constexpr size_t kTextBufferSize = 128;
// A text file being read is taken in pieces this large: a long file shown to
// a caller costs a few reads, not one per 128 bytes.
constexpr size_t kTextReadPiece = 64 * 1024;
constexpr char kCtrlZ = 0x1A;

// ---------------------------------------------------------------------------
// DOS error numbers.
//
//   errno                                   DOS   meaning
//   ENOENT                                    2   file not found (3 when the
//                                                 directory is missing, see
//                                                 OpenError)
//   ENOTDIR ENAMETOOLONG ELOOP                3   path not found
//   EMFILE ENFILE                             4   too many open files
//   EACCES EPERM EISDIR EAGAIN EWOULDBLOCK    5   access denied (EAGAIN is
//   EBUSY ETXTBSY EEXIST ENOTEMPTY ENOLCK         a lock or sharing refusal)
//   EBADF                                     6   invalid handle
//   ENOMEM                                    8   insufficient memory
//   EINVAL                                   12   invalid access code
//   ENODEV ENXIO                             15   invalid drive
//   EXDEV                                    17   not on the same drive
//   ENOSYS EOPNOTSUPP                         1   invalid function
//   ESPIPE                                  156   seek error
//   ENOSPC EDQUOT EFBIG                     101   write error / disk full
//   EROFS                                   150   write-protected
//   EIO and anything else             100 / 101   read or write error
// ---------------------------------------------------------------------------
struct ErrnoRow {
  int err;
  int dos;
};

constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, 2},  {ENOTDIR, 3},      {ENAMETOOLONG, 3}, {ELOOP, 3},    {EMFILE, 4},
    {ENFILE, 4},  {EACCES, 5},       {EPERM, 5},        {EISDIR, 5},   {EAGAIN, 5},
    {EWOULDBLOCK, 5}, {EBUSY, 5},    {ETXTBSY, 5},      {EEXIST, 5},   {ENOTEMPTY, 5},
    {ENOLCK, 5},  {EBADF, 6},        {ENOMEM, 8},       {EINVAL, 12},  {ENODEV, 15},
    {ENXIO, 15},  {EXDEV, 17},       {ENOSYS, 1},       {EOPNOTSUPP, 1}, {ESPIPE, 156},
    {ENOSPC, 101}, {EDQUOT, 101},    {EFBIG, 101},      {EROFS, 150},
};

// The directory part of a path ("" for none), without the separator.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An open failure: a missing file in a missing directory is "path not found".
int OpenError(const std::string& path, int err) {
  if (err == ENOENT && !IsDirectory(DirectoryOf(path))) return 3;
  return DosErrorFromErrno(err);
}

// A write on a descriptor opened for reading only is DOS's "access denied".
int WriteError(int fd, int err) {
  if (err == EBADF || err == EINVAL) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) return 5;
  }
  return DosErrorFromErrno(err, true);
}

int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return WriteError(fd, errno);
    }
    if (n == 0) return 101;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Sharing modes between processes.
//
// Every open holds shared OFD locks on marker bytes far past any real data:
// one byte says "open for reading", one "open for writing", one "denies
// reading", one "denies writing". After taking its own markers an open looks
// for another open description's conflicting marker and gives up (DOS error
// 5) when it finds one. Taking before looking means two racing opens may both
// give up, but never both succeed. Compatibility mode shares like deny-none.
// ---------------------------------------------------------------------------
constexpr off_t kShareBase = off_t{1} << 62;
constexpr off_t kHasRead = kShareBase;
constexpr off_t kHasWrite = kShareBase + 1;
constexpr off_t kDeniesRead = kShareBase + 2;
constexpr off_t kDeniesWrite = kShareBase + 3;

struct Sharing {
  bool read = false;
  bool write = false;
  bool deny_read = false;
  bool deny_write = false;
};

// Decodes an open-mode byte; false for access or sharing codes DOS rejects.
bool DecodeMode(uint8_t mode, Sharing& out) {
  switch (mode & 0x07) {
    case 0: out.read = true; break;
    case 1: out.write = true; break;
    case 2: out.read = out.write = true; break;
    default: return false;
  }
  switch ((mode >> 4) & 0x07) {
    case 0:  // compatibility
    case 4: break;  // deny none
    case 1: out.deny_read = out.deny_write = true; break;
    case 2: out.deny_write = true; break;
    case 3: out.deny_read = true; break;
    default: return false;
  }
  return true;
}

flock ByteRange(short type, off_t start, off_t len) {
  flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;  // required by OFD locks
  return fl;
}

void HoldMarker(int fd, off_t at) {
  flock fl = ByteRange(F_RDLCK, at, 1);
  fcntl(fd, F_OFD_SETLK, &fl);  // where locks do not work, sharing is not enforced
}

bool OthersHoldMarker(int fd, off_t at) {
  flock fl = ByteRange(F_WRLCK, at, 1);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// Takes the markers of `s` on `fd`; false when another open refuses it or is
// refused by it.
bool ClaimSharing(int fd, const Sharing& s) {
  if (s.read) HoldMarker(fd, kHasRead);
  if (s.write) HoldMarker(fd, kHasWrite);
  if (s.deny_read) HoldMarker(fd, kDeniesRead);
  if (s.deny_write) HoldMarker(fd, kDeniesWrite);
  return !((s.read && OthersHoldMarker(fd, kDeniesRead)) ||
           (s.write && OthersHoldMarker(fd, kDeniesWrite)) ||
           (s.deny_read && OthersHoldMarker(fd, kHasRead)) ||
           (s.deny_write && OthersHoldMarker(fd, kHasWrite)));
}

// Opens `path` as the open-mode byte says (with write access forced for a
// create), honouring other opens' sharing. A create truncates only once the
// open is admitted. Returns 0 or a DOS error number.
int OpenShared(const std::string& path, uint8_t mode, bool create, int& fd_out) {
  fd_out = -1;
  Sharing s;
  if (!DecodeMode(mode, s)) return 12;
  if (create) s.write = true;
  // Write access opens read/write: the markers are read locks, which need it.
  int flags = (s.write ? O_RDWR : O_RDONLY) | O_CLOEXEC | (create ? O_CREAT : 0);
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) return OpenError(path, errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return 5;
  }
  if (!ClaimSharing(fd, s)) {
    close(fd);
    return 5;
  }
  if (create && ftruncate(fd, 0) != 0) {
    int err = WriteError(fd, errno);
    close(fd);
    return err;
  }
  fd_out = fd;
  return 0;
}

// ---------------------------------------------------------------------------
// Directory search.
// ---------------------------------------------------------------------------
char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// * matches any run, ? any one character, letter case ignored.
bool GlobMatch(std::string_view pat, std::string_view name) {
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || FoldCase(pat[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

// DOS matching: a pattern ending in ".*" also takes names without a dot.
bool DosMatch(std::string_view pat, std::string_view name) {
  if (GlobMatch(pat, name)) return true;
  if (pat.size() >= 2 && pat.substr(pat.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return GlobMatch(pat.substr(0, pat.size() - 2), name);
  return false;
}

std::string SlashesOf(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Calls `visit` with each entry name of `dir` ("" = current directory),
// "." and ".." included; false when the directory cannot be read.
template <typename Visit>
bool ForEachEntry(const std::string& dir, Visit visit) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    if (visit(std::string_view(e->d_name))) break;
  }
  closedir(d);
  return true;
}

}  // namespace

uint8_t CurrentOpenMode() { return g_open_mode; }
void SetOpenMode(uint8_t mode) { g_open_mode = mode; }

int DosErrorFromErrno(int err, bool writing) {
  for (const ErrnoRow& row : kErrnoTable)
    if (row.err == err) return row.dos;
  return writing ? 101 : 100;
}

int DosErrorFromErrno(int err) { return DosErrorFromErrno(err, false); }

bool FileExists(const std::string& name_or_pattern) {
  std::string path = SlashesOf(name_or_pattern);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return false;
  if (path == "/") return IsDirectory(path);
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "" : (slash == 0 ? "/" : path.substr(0, slash));
  std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  bool wild = pattern.find_first_of("*?") != std::string::npos;
  struct stat st {};
  if (!wild && lstat(path.c_str(), &st) == 0) return true;
  bool found = false;
  ForEachEntry(dir, [&](std::string_view entry) { return found = DosMatch(pattern, entry); });
  return found;
}

std::string FindFileNoCase(const std::string& dir, const std::string& name) {
  std::string d = SlashesOf(dir);
  if (name.empty()) return "";
  struct stat st {};
  std::string exact = JoinPath(d, name);
  if (lstat(exact.c_str(), &st) == 0) return exact;
  std::string best;
  ForEachEntry(d, [&](std::string_view entry) {
    if (entry != "." && entry != ".." && EqualNoCase(entry, name) &&
        (best.empty() || entry < best))
      best = entry;  // the first in byte order, so the choice is stable
    return false;
  });
  return best.empty() ? "" : JoinPath(d, best);
}

std::vector<std::string> MatchingNames(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  ForEachEntry(SlashesOf(dir), [&](std::string_view entry) {
    if (entry != "." && entry != ".." && DosMatch(pattern, entry)) names.emplace_back(entry);
    return false;
  });
  std::sort(names.begin(), names.end());
  return names;
}

bool ShareInstalled() {
  char name[] = "./.vekshare.XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return false;
  flock lock = ByteRange(F_WRLCK, 0, 1);
  flock unlock = ByteRange(F_UNLCK, 0, 1);
  bool ok = fcntl(fd, F_OFD_SETLK, &lock) == 0 && fcntl(fd, F_OFD_SETLK, &unlock) == 0;
  close(fd);
  unlink(name);
  return ok;
}

// --- RecordFile -------------------------------------------------------------

RecordFile::~RecordFile() { Close(); }

int RecordFile::Open(const std::string& path, int record_size) {
  Close();
  if (record_size < 1) return 12;
  int err = OpenShared(path, g_open_mode, false, fd_);
  if (err != 0) return err;
  record_size_ = record_size;
  path_ = path;
  return 0;
}

int RecordFile::Create(const std::string& path, int record_size) {
  Close();
  if (record_size < 1) return 12;
  int err = OpenShared(path, g_open_mode, true, fd_);
  if (err != 0) return err;
  record_size_ = record_size;
  path_ = path;
  return 0;
}

int32_t RecordFile::RecordCount() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
  return static_cast<int32_t>(std::min<off_t>(st.st_size / record_size_, INT32_MAX));
}

int RecordFile::Read(int32_t index, std::vector<uint8_t>& out) const {
  if (fd_ < 0) return 103;
  out.assign(static_cast<size_t>(record_size_), 0);
  if (index < 0) return 100;
  off_t at = static_cast<off_t>(index) * record_size_;
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = pread(fd_, out.data() + got, out.size() - got, at + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    if (n == 0) return 100;  // missing or short record
    got += static_cast<size_t>(n);
  }
  return 0;
}

int RecordFile::Write(int32_t index, std::span<const uint8_t> bytes) {
  if (fd_ < 0) return 103;
  if (index < 0) return 101;
  off_t at = static_cast<off_t>(index) * record_size_;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return WriteError(fd_, errno);
    }
    if (n == 0) return 101;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int RecordFile::Truncate(int32_t records) {
  if (fd_ < 0) return 103;
  if (ftruncate(fd_, static_cast<off_t>(std::max(records, 0)) * record_size_) != 0)
    return WriteError(fd_, errno);
  return 0;
}

void RecordFile::Close() {
  if (fd_ >= 0) close(fd_);  // closing the description drops its locks
  fd_ = -1;
}

namespace {

// Applies `type` to the bytes of records first .. first+count-1, never
// reaching the sharing markers; a zero length would mean "to the end".
bool RecordLock(RecordFile& file, int32_t first, int32_t count, short type) {
  if (!file.IsOpen() || first < 0 || count <= 0) return false;
  off_t size = file.RecordSize();
  off_t start = first * size;
  off_t len = count * size;
  if (start + len > kShareBase) return false;
  flock fl = ByteRange(type, start, len);
  return fcntl(file.Fd(), F_OFD_SETLK, &fl) == 0;
}

}  // namespace

bool LockRecords(RecordFile& file, int32_t first, int32_t count) {
  return RecordLock(file, first, count, F_WRLCK);
}

bool UnlockRecords(RecordFile& file, int32_t first, int32_t count) {
  return RecordLock(file, first, count, F_UNLCK);
}

// --- Whole files ------------------------------------------------------------

int ReplaceFile(const std::string& path, std::string_view bytes) {
  // A symbolic link is written through, as a rewrite in place would be.
  std::string target = path;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  std::string dir = DirectoryOf(target);
  std::string base = target.substr(target.find_last_of('/') + 1);
  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = JoinPath(dir, "." + base + "." + std::to_string(getpid()) + "." +
                             std::to_string(counter++) + ".tmp");
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return OpenError(temp, errno);
  }
  if (fd < 0) return 5;
  if (stat(target.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);  // keep the old permissions
  int err = WriteAll(fd, bytes.data(), bytes.size());
  if (err == 0 && fsync(fd) != 0) err = DosErrorFromErrno(errno, true);
  if (close(fd) != 0 && err == 0) err = DosErrorFromErrno(errno, true);
  if (err == 0 && rename(temp.c_str(), target.c_str()) != 0) err = DosErrorFromErrno(errno, true);
  if (err != 0) {
    unlink(temp.c_str());
    return err;
  }
  // Make the rename itself durable; a failure here loses nothing already read.
  int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return 0;
}

int ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return OpenError(path, errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return 5;
  }
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = DosErrorFromErrno(errno);
      close(fd);
      out.clear();
      return err;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return 0;
}

int MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  return errno == ENOENT ? 3 : DosErrorFromErrno(errno, true);
}

int AppendLine(const std::string& path, std::string_view line) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return OpenError(path, errno);
  std::string data(line);
  data += "\r\n";
  int err = 0;
  ssize_t n;
  do {
    n = write(fd, data.data(), data.size());  // one write, so other nodes' lines never split it
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    err = WriteError(fd, errno);
  } else if (static_cast<size_t>(n) != data.size()) {
    err = 101;
  }
  if (close(fd) != 0 && err == 0) err = DosErrorFromErrno(errno, true);
  return err;
}

// --- SharedTextFile ---------------------------------------------------------

SharedTextFile::~SharedTextFile() {
  if (IsOpen()) Close();
}

void SharedTextFile::AssignShared(const std::string& name) {
  if (IsOpen()) Close();
  name_ = name;
}

int SharedTextFile::Reset() {
  if (IsOpen()) Close();
  int err = OpenShared(name_, g_open_mode, false, fd_);
  output_ = false;
  buffer_.clear();
  pos_ = 0;
  eof_ = false;
  return err;
}

int SharedTextFile::Rewrite() {
  if (IsOpen()) Close();
  // Created for writing; the sharing bits of the current mode still apply so
  // a file another node holds with deny-write is not truncated under it.
  uint8_t mode = static_cast<uint8_t>((g_open_mode & 0x70) | open_mode::kWrite);
  int err = OpenShared(name_, mode, true, fd_);
  output_ = true;
  buffer_.clear();
  pos_ = 0;
  eof_ = false;
  return err;
}

int SharedTextFile::Append() {
  if (IsOpen()) Close();
  output_ = true;
  buffer_.clear();
  pos_ = 0;
  eof_ = false;
  int err = OpenShared(name_, g_open_mode, false, fd_);
  if (err != 0) return err;
  // Cut the file at the first Ctrl-Z of its last 128 bytes, where an old
  // end-of-file mark would otherwise sit in front of the appended text.
  off_t size = lseek(fd_, 0, SEEK_END);
  if (size < 0) err = DosErrorFromErrno(errno);
  if (err == 0) {
    off_t start = std::max<off_t>(size - static_cast<off_t>(kTextBufferSize), 0);
    char tail[kTextBufferSize];
    ssize_t n = pread(fd_, tail, sizeof tail, start);
    if (n < 0) {
      err = DosErrorFromErrno(errno);
    } else {
      const char* z = std::find(tail, tail + n, kCtrlZ);
      if (z != tail + n && ftruncate(fd_, start + (z - tail)) != 0) err = WriteError(fd_, errno);
    }
  }
  if (err == 0 && lseek(fd_, 0, SEEK_END) < 0) err = DosErrorFromErrno(errno);
  if (err != 0) {
    close(fd_);
    fd_ = -1;
  }
  return err;
}

namespace {

// Refills an input buffer when it is used up: -1 at the end of the file or
// at a Ctrl-Z (DOS's end-of-file mark), else the next byte, not consumed.
int PeekInput(int fd, std::string& buffer, size_t& pos, int& err) {
  err = 0;
  if (pos >= buffer.size()) {
    buffer.resize(kTextReadPiece);
    ssize_t n;
    do {
      n = read(fd, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    buffer.resize(static_cast<size_t>(std::max<ssize_t>(n, 0)));
    pos = 0;
    if (n < 0) {
      err = DosErrorFromErrno(errno);
      return -1;
    }
    if (n == 0) return -1;
  }
  char c = buffer[pos];
  return c == kCtrlZ ? -1 : static_cast<unsigned char>(c);
}

}  // namespace

int SharedTextFile::ReadLine(std::string& line) {
  line.clear();
  if (!IsOpen()) return 103;
  if (output_) return 104;
  int err = 0;
  int c = PeekInput(fd_, buffer_, pos_, err);
  if (c < 0) {
    eof_ = true;
    return err;
  }
  size_t taken = 0;
  bool last_cr = false;
  while (c >= 0 && c != '\n') {
    // The rest of the line within the buffer, up to its LF or a Ctrl-Z; at
    // most 256 characters are kept (one spare for a CR).
    size_t end = buffer_.find('\n', pos_);
    if (end == std::string::npos) end = buffer_.size();
    if (const void* z = std::memchr(buffer_.data() + pos_, kCtrlZ, end - pos_)) {
      end = static_cast<size_t>(static_cast<const char*>(z) - buffer_.data());
    }
    size_t run = end - pos_;
    line.append(buffer_, pos_, std::min(run, 256 - std::min<size_t>(line.size(), 256)));
    taken += run;
    last_cr = buffer_[end - 1] == '\r';
    pos_ = end;
    c = PeekInput(fd_, buffer_, pos_, err);
    if (err != 0) return err;
  }
  if (c == '\n') ++pos_;
  if (last_cr && taken <= 256) line.pop_back();
  if (line.size() > 255) line.resize(255);  // a longer line loses its tail
  return 0;
}

bool SharedTextFile::Eof() {
  if (!IsOpen() || output_) return true;
  int err = 0;
  return PeekInput(fd_, buffer_, pos_, err) < 0;
}

int SharedTextFile::Write(std::string_view text) {
  if (!IsOpen()) return 103;
  if (!output_) return 105;
  while (!text.empty()) {
    size_t room = kTextBufferSize - buffer_.size();
    size_t part = std::min(room, text.size());
    buffer_.append(text.substr(0, part));
    text.remove_prefix(part);
    if (buffer_.size() == kTextBufferSize) {
      int err = FlushBuffer();
      if (err != 0) return err;
    }
  }
  return 0;
}

int SharedTextFile::WriteLn(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return Write(line);
}

int SharedTextFile::FlushBuffer() {
  int err = WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return err;
}

int SharedTextFile::Close() {
  if (!IsOpen()) return 103;
  int err = output_ ? FlushBuffer() : 0;
  if (close(fd_) != 0 && err == 0) err = DosErrorFromErrno(errno, output_);
  fd_ = -1;
  buffer_.clear();
  pos_ = 0;
  return err;
}

}  // namespace vek
