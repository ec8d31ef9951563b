// Files that hold secrets (the league's link keys): read only when no one
// but their owner may read or write them.
#pragma once

#include <string>

namespace vek {

// Reads the regular file `path` (resolved as every named file is) whole,
// giving its permission bits in `mode_out` (as stat(2) has them, 0 to
// 07777) taken from the file that was opened. Returns 0 or a DOS error
// number (2 when it is missing or not a regular file). The caller decides
// what a mode open to others means; the bytes are read either way.
int ReadFileWithMode(const std::string& path, std::string& out, unsigned& mode_out);

// True when a mode gives its group or others any access.
inline bool OpenToOthers(unsigned mode) { return (mode & 077u) != 0; }

}  // namespace vek
