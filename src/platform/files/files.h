// Files as the door shares them between nodes, one header per concern:
//   file_resolver.h  names: case-free lookup, the one open of every named
//                    file, first-start creation, damaged files set aside
//   file_sharing.h   DOS open modes and sharing, SHARE, directory locks
//   record_file.h    record files and record locks
//   text_file.h      shared-mode text files
//   whole_file.h     whole-file replacement, reading, appending a line,
//                    unique new files, copies
//   directory_entries.h  entries under their exact names: kinds without
//                    following links, listing, remove, rename, link
//   file_io.h        DOS error numbers, path parts, what a name is
#pragma once

#include "platform/files/directory_entries.h"
#include "platform/files/file_io.h"
#include "platform/files/file_resolver.h"
#include "platform/files/file_sharing.h"
#include "platform/files/record_file.h"
#include "platform/files/text_file.h"
#include "platform/files/whole_file.h"
