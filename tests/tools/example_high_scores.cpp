// Writes the example league's empty HISCORE.DAT (share/vekoil/example-league/)
// with the door's own codec, as the door writes a new month's file with nobody
// in it; its date is left blank (eight spaces) for vekoil-example-league to
// fill in with the day it lays the league out.
//   example_high_scores FILE                 writes the file
//   example_high_scores --check FILE SCRATCH writes it to SCRATCH and exits 0
//                                            when FILE holds the same bytes
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/files/whole_file.h"
#include "records/high_scores.h"

namespace {

int Write(const std::string& path) {
  vek::HighScoreRecord record;
  record.MaintenanceDate = "        ";
  const auto bytes = vek::EncodeHighScoreRecord(record);
  return vek::ReplaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                 bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) {
    const int err = Write(argv[1]);
    if (err) std::fprintf(stderr, "%s: error %d\n", argv[1], err);
    return err ? 1 : 0;
  }
  if (argc == 4 && std::string_view(argv[1]) == "--check") {
    if (int err = Write(argv[3])) {
      std::fprintf(stderr, "%s: error %d\n", argv[3], err);
      return 1;
    }
    std::string committed, fresh;
    if (vek::ReadWholeFile(argv[2], committed) || vek::ReadWholeFile(argv[3], fresh)) {
      std::fprintf(stderr, "cannot read %s or %s\n", argv[2], argv[3]);
      return 1;
    }
    if (committed != fresh) {
      std::fprintf(stderr, "%s differs from the file written now (%s)\n", argv[2], argv[3]);
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "usage: example_high_scores FILE | --check FILE SCRATCH\n");
  return 2;
}
