/*
 * Both functions use stat, so links are followed, and take an empty path as the current directory.
 */
#include "platform/files/file_identity.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vek {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  // Any stat failure gives nullopt, a path that may not be searched included.
  if (stat(path.empty() ? "." : path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool IsWritableDirectory(const std::string& path) {
  struct stat st {};
  const char* name = path.empty() ? "." : path.c_str();
  return stat(name, &st) == 0 && S_ISDIR(st.st_mode) && access(name, W_OK | X_OK) == 0;
}

}  // namespace vek
