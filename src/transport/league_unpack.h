// Unpacking the archives taken into INZIP into INFILES. Shows its progress
// in the child-output window and logs through the context; fatal failures
// end the run (exit code 2).
#pragma once

#include <string>
#include <vector>

#include "transport/mail_context.h"

namespace vek {

// Unpacks every "*.<extension>" archive of INZIP, each into a folder of its
// own, and moves its files (those the context's review lets through) into
// INFILES, newer files replacing older ones; then deletes the archive. An
// archive out of bounds (zip_listing.h), one PKUNZIP fails on, or one the
// review refuses is set aside in INZIP (NAME.BAD, ...) and logged, and the
// others go on; only a PKUNZIP that cannot be run is fatal.
// `set_aside`, when given, receives the names of the archives set aside. A
// symbolic link under a file's name in INFILES is set aside (logged) and
// never written through; no room to unpack or install is fatal, the archive
// left in INZIP for the next run.
void UnpackArchives(const MailContext& context, const std::string& extension,
                    std::vector<std::string>* set_aside = nullptr);

}  // namespace vek
