// Writes the example league's MASTIBBS.DAT (share/vekoil/example-league/)
// with the league utility's own list operations, as its Add BBS builds the
// list: the header record, then the host as BBS 1 and the two nodes.
//   example_bbs_list FILE                 writes the list to FILE
//   example_bbs_list --check FILE SCRATCH writes it to SCRATCH and exits 0
//                                         when FILE holds the same bytes
#include <cstdio>
#include <string>
#include <string_view>

#include "league/league_files.h"
#include "platform/files/record_file.h"
#include "example_file_tool.h"
#include "platform/files/whole_file.h"

namespace {

int Write(const std::string& path) {
  const vek::BbsListEntry bbss[] = {
      {0, "Vek Central", "Ann Host", "Springfield", "555-0101"},
      {0, "Oil Patch BBS", "Bob Node", "Shelbyville", "555-0202"},
      {0, "Derrick Den", "Cy Driller", "Ogdenville", "555-0303"},
  };
  vek::RecordFile file;
  if (int err = vek::CreateBbsList(file, path)) return err;
  for (const vek::BbsListEntry& bbs : bbss) {
    vek::AppendBbsResult added = vek::AppendBbs(file, bbs);
    if (added.DosError || added.Refused) return added.DosError ? added.DosError : 1;
  }
  file.Close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return vek::tools::RunExampleFileTool(argc, argv, "example_bbs_list", Write);
}
