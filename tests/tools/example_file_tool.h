// The command line shared by the tools that write one of the example
// league's files with the programs' own codecs:
//   TOOL FILE                 writes the file
//   TOOL --check FILE SCRATCH writes it to SCRATCH and exits 0 when FILE
//                             holds the same bytes (the committed file is
//                             what the code writes today)
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/files/whole_file.h"

namespace vek::tools {

// `write` makes the file at a path and gives 0 or an error number.
template <typename Write>
int RunExampleFileTool(int argc, char** argv, const char* name, Write write) {
  if (argc == 2) {
    const int err = write(argv[1]);
    if (err) std::fprintf(stderr, "%s: error %d\n", argv[1], err);
    return err ? 1 : 0;
  }
  if (argc == 4 && std::string_view(argv[1]) == "--check") {
    if (int err = write(argv[3])) {
      std::fprintf(stderr, "%s: error %d\n", argv[3], err);
      return 1;
    }
    std::string committed, fresh;
    if (ReadWholeFile(argv[2], committed) || ReadWholeFile(argv[3], fresh)) {
      std::fprintf(stderr, "cannot read %s or %s\n", argv[2], argv[3]);
      return 1;
    }
    if (committed != fresh) {
      std::fprintf(stderr, "%s differs from the file written now (%s)\n", argv[2], argv[3]);
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "usage: %s FILE | --check FILE SCRATCH\n", name);
  return 2;
}

}  // namespace vek::tools
