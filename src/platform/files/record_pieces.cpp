/*
 * Reads runs of consecutive records in one go: a scan takes its step from RecordsPerPiece and
 * passes it to ReadRecords.
 */
#include "platform/files/record_pieces.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vek {

int32_t RecordsPerPiece(const RecordFile& file) {
  // 100-byte records give 65536 / 100 = 655; records above 64 KB give 1.
  return std::max(1, kRecordPieceBytes / std::max(file.RecordSize(), 1));
}

int ReadRecords(const RecordFile& file, int32_t first, int32_t count, std::vector<uint8_t>& out) {
  if (!file.IsOpen()) return 103;
  // A count of 0 or less empties `out`, so the loop is skipped.
  out.resize(static_cast<size_t>(std::max(count, 0)) * static_cast<size_t>(file.RecordSize()));
  if (first < 0) return 100;
  off_t at = static_cast<off_t>(first) * file.RecordSize();
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = pread(file.Fd(), out.data() + got, out.size() - got, at + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    if (n == 0) return 100;  // the file ends before the last record
    got += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace vek
