// The door's own data files (OILUSER.DAT, HISCORE.DAT) when they cannot be
// used: shorter than their first whole record, or not a file at all. Such a
// file is kept aside for the sysop, the node's activity log says so, and the
// door starts a fresh file as on a first start.
#pragma once

#include <cstdint>
#include <string>

#include "platform/process/clock.h"

namespace vek {

// True when `name` is missing, not a regular file, or shorter than
// `whole_size` bytes.
bool FileDamaged(const std::string& name, int64_t whole_size);

// Moves `name` aside (NAME.BAD, NAME.BA1, ...) when it is still damaged
// once every other node is kept out, and writes one stamped line about it to
// the activity log `log_file` (whatever the play-log setting: the sysop must
// learn of it). A failure to move it is a run-time error.
void SetAsideDamagedFile(Clock& clock, const std::string& log_file, const std::string& name,
                         int64_t whole_size);

}  // namespace vek
