// Names the league's jobs write under, guarded against symbolic links: a
// link planted where a file is expected is moved aside (never followed),
// and a lock's holder is named from the kernel's table of locks. Whether a
// failed write found no room is asked of file_io.h (LastWriteFailedForRoom).
#pragma once

#include <string>

namespace vek {

// True when `path` (its exact name, or the entry of its directory whose name
// matches without regard to letter case) is a symbolic link.
bool IsSymbolicLink(const std::string& path);

// A symbolic link under `path` renamed aside, the link itself and never its
// target, to the first free name of its stem with the extension BAD, BA1,
// ... as a damaged file is. `was_link` is false when the name is no link.
struct LinkAside {
  bool was_link = false;
  std::string kept_as;  // the link's new name when moved
  int error = 0;        // a DOS error number when it could not be moved
};
LinkAside SetLinkAside(const std::string& path);

}  // namespace vek
