// File operations on the league files: the BBS list as a file of records,
// the two score files as single records replaced whole.
#include <string_view>

#include "league/league_files.h"

namespace vek {
namespace {

// Sets the open mode for one operation and restores the program's own.
class ScopedOpenMode {
 public:
  // The open mode is one process-wide value that RecordFile's Open and Create read, so the old one
  // is saved in the initialiser list, before the body replaces it.
  explicit ScopedOpenMode(uint8_t mode) : saved_(CurrentOpenMode()) { SetOpenMode(mode); }
  ~ScopedOpenMode() { SetOpenMode(saved_); }
  ScopedOpenMode(const ScopedOpenMode&) = delete;
  ScopedOpenMode& operator=(const ScopedOpenMode&) = delete;

 private:
  uint8_t saved_;
};

// The view borrows the bytes without copying them; a temporary passed in lasts until the enclosing
// ReplaceFile call returns.
std::string_view AsText(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Reads the single record of a one-record file in one read.
int ReadSingleRecord(const std::string& path, uint8_t mode, size_t size,
                     std::vector<uint8_t>& bytes) {
  RecordFile file;
  {
    ScopedOpenMode open_as(mode);
    if (int err = file.Open(path, static_cast<int>(size))) return err;
  }
  // A file shorter than one record gives 100 here, and bytes past the first record are ignored.
  // The program's own mode is already back, since only the open needs the other.
  const int err = file.Read(0, bytes);
  file.Close();
  return err;
}

}  // namespace

int OpenBbsList(RecordFile& file, const std::string& path) {
  ScopedOpenMode open_as(kLeagueSharedMode);
  return file.Open(path, static_cast<int>(kBbsListEntrySize));
}

int CreateBbsList(RecordFile& file, const std::string& path) {
  {
    ScopedOpenMode open_as(kLeagueSharedMode);
    if (int err = file.Create(path, static_cast<int>(kBbsListEntrySize))) return err;
  }
  // The header takes record 0, so that BBS n sits at record n. If this write fails, the error is
  // returned with the file still open.
  return WriteBbsRecord(file, 0, BbsListHeader());
}

int ReadBbsRecord(const RecordFile& file, int32_t index, BbsListEntry& bbs) {
  std::vector<uint8_t> bytes;
  if (int err = file.Read(index, bytes)) return err;
  std::optional<BbsListEntry> decoded = DecodeBbsListEntry(bytes);
  if (!decoded) return 100;
  bbs = *decoded;
  return 0;
}

int ReadBbsList(const RecordFile& file, std::vector<BbsListEntry>& list) {
  list.clear();
  // The count rounds down, so a partial record at the end is not read. On an error `list` keeps
  // the records read before it.
  const int32_t count = file.RecordCount();
  for (int32_t i = 0; i < count; ++i) {
    BbsListEntry bbs;
    if (int err = ReadBbsRecord(file, i, bbs)) return err;
    list.push_back(bbs);
  }
  return 0;
}

int WriteBbsRecord(RecordFile& file, int32_t index, const BbsListEntry& bbs) {
  return file.Write(index, Encode(bbs));
}

AppendBbsResult AppendBbs(RecordFile& file, const BbsListEntry& bbs) {
  AppendBbsResult result;
  int32_t count = file.RecordCount();
  if (!CanAppendBbs(count)) {
    result.Refused = true;
    return result;
  }
  if (count == 0) {
    if ((result.DosError = WriteBbsRecord(file, 0, BbsListHeader()))) return result;
    count = 1;
  }
  // The count includes the header, so it is also the next free number: a header and two BBSs make
  // 3 records, and the new one becomes BBS 3 at record 3. The Number passed in is ignored.
  BbsListEntry added = bbs;
  added.Number = static_cast<int16_t>(count);
  if ((result.DosError = WriteBbsRecord(file, count, added))) return result;
  result.Number = added.Number;
  return result;
}

int DeleteBbs(RecordFile& file, int32_t number) {
  const int32_t count = file.RecordCount();
  if (!LeagueNumberInRange(number, count)) return -1;
  // Closes the gap by moving each later record down one, lowest first, so that each is read before
  // its place is overwritten. With 5 records and number 2, records 3 and 4 move to 2 and 3, and
  // the file is cut to 4. An error returns before the cut, leaving the old length.
  for (int32_t j = number; j <= count - 2; ++j) {
    BbsListEntry moved;
    if (int err = ReadBbsRecord(file, j + 1, moved)) return err;
    moved.Number = static_cast<int16_t>(moved.Number - 1);
    if (int err = WriteBbsRecord(file, j, moved)) return err;
  }
  return file.Truncate(count - 1);
}

OwnLeagueNumber FindOwnLeagueNumberInFile(const std::string& path, std::string_view bbs_name) {
  OwnLeagueNumber result;
  std::vector<BbsListEntry> list;
  if (!NamedFilePresent(path)) {
    // A missing file is no DOS error: the lookup below still runs, on an empty list.
    result.Messages.push_back(kBbsListMissingMessage);
  } else {
    RecordFile file;
    result.DosError = OpenBbsList(file, path);
    if (result.DosError != 0) return result;
    result.DosError = ReadBbsList(file, list);
    file.Close();
    if (result.DosError != 0) return result;
  }
  result.Number = FindOwnLeagueNumber(list, bbs_name);
  if (result.Number == "0") result.Messages.push_back(kBbsNotInListMessage);
  return result;
}

int ReadLeagueScoreFile(const std::string& path, uint8_t mode, LeagueScoreFile& file) {
  std::vector<uint8_t> bytes;
  if (int err = ReadSingleRecord(path, mode, kLeagueScoreFileSize, bytes)) return err;
  std::optional<LeagueScoreFile> decoded = DecodeLeagueScoreFile(bytes);
  if (!decoded) return 100;
  // Assigned only after a successful decode, so on any error the caller's `file` is unchanged.
  file = std::move(*decoded);
  return 0;
}

int WriteLeagueScoreFile(const std::string& path, const LeagueScoreFile& file,
                         FollowLinks follow) {
  return ReplaceFile(path, AsText(Encode(file)), follow);
}

int ReadDailyScoreFile(const std::string& path, DailyScoreFile& file) {
  std::vector<uint8_t> bytes;
  // The mode is fixed here, while ReadLeagueScoreFile takes it from its caller.
  if (int err = ReadSingleRecord(path, kLeagueSharedMode, kDailyScoreFileSize, bytes)) return err;
  std::optional<DailyScoreFile> decoded = DecodeDailyScoreFile(bytes);
  if (!decoded) return 100;
  file = std::move(*decoded);
  return 0;
}

int WriteDailyScoreFile(const std::string& path, const DailyScoreFile& file,
                        FollowLinks follow) {
  return ReplaceFile(path, AsText(Encode(file)), follow);
}

}  // namespace vek
