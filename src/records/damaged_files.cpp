#include "records/damaged_files.h"

#include "platform/files/files.h"
#include "platform/process/program_end.h"
#include "text/format.h"

namespace vek {

bool FileDamaged(const std::string& name, int64_t whole_size) {
  return NamedFileSize(name) < whole_size;
}

void SetAsideDamagedFile(Clock& clock, const std::string& log_file, const std::string& name,
                         int64_t whole_size) {
  // The size is taken before the move, while the name still leads to the damaged file; below 0 it
  // means that no regular file was there.
  const int64_t size = NamedFileSize(name);
  SetAsideResult moved =
      SetAsideDamaged(name, [whole_size](const std::string& found) {
        return FileDamaged(found, whole_size);
      });
  CheckIo(moved.error);
  if (moved.outcome != SetAside::kMoved || log_file.empty()) return;
  const std::string what =
      size < 0 ? " was not a file" : " was damaged (" + IntToText(static_cast<int32_t>(size)) +
                                         " bytes)";
  WriteActivityLog(clock, true, true, log_file,
                   name + what + ": kept as " + BaseNameOf(moved.kept_as) +
                       ", a new one was started");
}

}  // namespace vek
