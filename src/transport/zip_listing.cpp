/*
 * Judges a zip archive by its directory alone, before anything is unpacked. ArchiveFileOutOfBounds
 * checks the size on disk and loads the file, then ArchiveOutOfBounds has ListZip parse the bytes
 * and measures the entries it returns. A refusal is text that continues a sentence, and an empty
 * string means accepted. The sizes compared are the ones the archive states.
 */
#include "transport/zip_listing.h"

#include <string_view>

#include "platform/files/ascii_case.h"
#include "platform/files/files.h"

namespace vek {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kMaxComment = 0xFFFF;
constexpr uint64_t kZip64Size = 0xFFFFFFFF;
// A stored archive is about as large as what it holds; one far larger than
// the bounds in all cannot be within them.
constexpr int64_t kMaxArchiveFile = static_cast<int64_t>(kMaxArchiveTotalSize) + 1024 * 1024;

// Builds a little-endian number from its highest byte down: 50 4B 01 02 gives 0x02014b50. Bounds
// are not checked here, so a caller must know that at + width fits.
uint32_t Get(std::span<const uint8_t> b, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | b[at + static_cast<size_t>(i)];
  return value;
}

std::string MiB(uint64_t bytes) { return std::to_string(bytes) + " bytes"; }

}  // namespace

std::optional<std::vector<ZipEntry>> ListZip(std::span<const uint8_t> bytes) {
  if (bytes.size() < kEndSize) return std::nullopt;
  // The end record lies in the last 22 bytes plus at most a 64 KB comment.
  size_t end = std::string_view::npos;
  const size_t lowest =
      bytes.size() > kEndSize + kMaxComment ? bytes.size() - kEndSize - kMaxComment : 0;
  // Searches backwards, so the record nearest the end wins. The decrement sits inside the test:
  // for 100 bytes the body first sees 78, the last place where 22 bytes fit, and it sees lowest
  // too.
  for (size_t at = bytes.size() - kEndSize + 1; at-- > lowest;) {
    if (Get(bytes, at, 4) == kEndSignature) {
      end = at;
      break;
    }
  }
  if (end == std::string_view::npos) return std::nullopt;
  const uint32_t count = Get(bytes, end + 10, 2);
  const uint64_t offset = Get(bytes, end + 16, 4);
  if (count == 0xFFFF || offset == kZip64Size || offset > end) return std::nullopt;
  std::vector<ZipEntry> entries;
  size_t at = static_cast<size_t>(offset);
  for (uint32_t i = 0; i < count; ++i) {
    // The size test must come first, because Get reads unchecked.
    if (at + kCentralSize > end || Get(bytes, at, 4) != kCentralSignature) return std::nullopt;
    const uint32_t size = Get(bytes, at + 24, 4);
    const size_t name_length = Get(bytes, at + 28, 2);
    const size_t extra = Get(bytes, at + 30, 2);
    const size_t comment = Get(bytes, at + 32, 2);
    if (at + kCentralSize + name_length > end) return std::nullopt;
    ZipEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(bytes.data() + at + kCentralSize), name_length);
    entry.size = size == kZip64Size ? UINT64_MAX : size;
    entries.push_back(std::move(entry));
    // The variable parts follow the fixed 46 bytes: with an 8-byte name and nothing else, the next
    // record is 54 bytes on.
    at += kCentralSize + name_length + extra + comment;
    if (entries.size() > kMaxArchiveEntries) break;  // already out of bounds
  }
  return entries;
}

std::string ArchiveOutOfBounds(std::span<const uint8_t> bytes) {
  const std::optional<std::vector<ZipEntry>> entries = ListZip(bytes);
  if (!entries) return "it cannot be read as an archive";
  // ListZip stops at 65 entries, just enough to fail this test.
  if (entries->size() > kMaxArchiveEntries)
    return "it holds more than " + std::to_string(kMaxArchiveEntries) + " entries";
  uint64_t total = 0;
  for (const ZipEntry& entry : *entries) {
    if (entry.size > kMaxArchiveEntrySize)
      return "its entry " + Printable(entry.name) + " is larger than " + MiB(kMaxArchiveEntrySize);
    // UINT64_MAX never gets here, and 64 entries of 1 MB cannot overflow the sum.
    total += entry.size;
  }
  if (total > kMaxArchiveTotalSize)
    return "it holds more than " + MiB(kMaxArchiveTotalSize) + " in all";
  return {};
}

std::string ArchiveFileOutOfBounds(const std::string& path) {
  const int64_t size = NamedFileSize(path);
  if (size < 0) return "it cannot be read as an archive";
  if (size > kMaxArchiveFile) return "it is larger than " + MiB(kMaxArchiveTotalSize) + " in all";
  std::string text;
  if (ReadWholeFile(path, text) != 0) return "it cannot be read as an archive";
  return ArchiveOutOfBounds(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace vek
