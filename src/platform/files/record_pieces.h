// A record file read in large pieces: a scan of the whole file (the logon
// lookup, the monthly reset) costs one read per piece of about 64 KB instead
// of one per record.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/files/files.h"

namespace vek {

inline constexpr int kRecordPieceBytes = 64 * 1024;

// Whole records in one piece of the file (at least one).
int32_t RecordsPerPiece(const RecordFile& file);

// Reads records first .. first + count - 1 into `out` (count times the record
// size). Returns 0 or a DOS error number; 100 when the file ends before the
// last of them, as a missing record reads.
int ReadRecords(const RecordFile& file, int32_t first, int32_t count, std::vector<uint8_t>& out);

}  // namespace vek
