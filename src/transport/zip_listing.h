// What a transfer archive holds, read from its central directory without
// unpacking anything, and the bounds an archive from a peer must keep: the
// league's files are a few kilobytes, so the bounds are a hundred times what
// any league sends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vek {

constexpr uint64_t kMaxArchiveEntrySize = 1024 * 1024;  // 1 MB
constexpr size_t kMaxArchiveEntries = 64;
constexpr uint64_t kMaxArchiveTotalSize = 10 * 1024 * 1024;  // 10 MB

struct ZipEntry {
  std::string name;
  uint64_t size = 0;  // unpacked size as the archive states it
};

// The entries of a zip archive's bytes (central directory order); nothing
// when the bytes hold no readable central directory. ZIP64 sizes read as
// larger than any bound.
std::optional<std::vector<ZipEntry>> ListZip(std::span<const uint8_t> bytes);

// Why an archive of these bytes may not be unpacked, or "" when it may:
// not readable, more than 64 entries, an entry larger than 1 MB, or more
// than 10 MB in all.
std::string ArchiveOutOfBounds(std::span<const uint8_t> bytes);

// The same for an archive file; an archive file larger than the bounds
// allow in all is refused unread.
std::string ArchiveFileOutOfBounds(const std::string& path);

}  // namespace vek
