// Which file or directory a name leads to (device and inode, links
// followed), so that two spellings of one directory are searched once, and
// whether this process may make files in a directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vek {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;

  bool operator==(const FileIdentity&) const = default;
};

// The identity of what `path` names; nothing when it does not exist.
std::optional<FileIdentity> IdentityOf(const std::string& path);

// True when `path` is a directory this process may create and delete
// files in (write and search permission).
bool IsWritableDirectory(const std::string& path);

}  // namespace vek
