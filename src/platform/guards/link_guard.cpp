/*
 * Tests a name for being a symbolic link and moves such a link aside through SetAsideDamaged.
 * SetLinkAside uses the test twice: first to leave early, then as the predicate judged under the
 * directory lock, so an entry swapped meanwhile is looked at afresh.
 */
#include "platform/guards/link_guard.h"

#include <sys/stat.h>

#include "platform/files/file_resolver.h"
#include "platform/files/whole_file.h"

namespace vek {

bool IsSymbolicLink(const std::string& path) {
  struct stat st {};
  // lstat reports on the entry itself where stat would follow it; a failed lookup counts as no
  // link.
  return lstat(ResolvePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

LinkAside SetLinkAside(const std::string& path) {
  LinkAside aside;
  if (!IsSymbolicLink(path)) return aside;
  aside.was_link = true;
  const SetAsideResult moved =
      SetAsideDamaged(path, [](const std::string& found) { return IsSymbolicLink(found); });
  if (moved.outcome == SetAside::kMoved) {
    aside.kept_as = moved.kept_as;
  } else {
    aside.was_link = moved.outcome != SetAside::kGone && moved.outcome != SetAside::kNotDamaged;
    aside.error = moved.error != 0 ? moved.error : (aside.was_link ? 5 : 0);
  }
  return aside;
}

}  // namespace vek
