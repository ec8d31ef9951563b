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

#include "example_file_tool.h"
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
  return vek::tools::RunExampleFileTool(argc, argv, "example_high_scores", Write);
}
