// The league's lists as a host reads them from outside: ROUTE.CFG (every
// line it accepts has a whole address and a plain archive name that stays
// inside OUTZIP), MASTIBBS.DAT (a list of whole records with a header gives
// a lookup of its own number that is a list position or "0") and a
// transfer archive's central directory (the listing stays within what the
// bytes hold).
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "league/league_files.h"
#include "transport/fido_address.h"
#include "transport/league_mail.h"
#include "transport/zip_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = vek::fuzz::AsText(data, size);
  for (const vek::RouteLine& route : vek::ParseRoutes(text)) {
    if (!route.error.empty()) continue;
    vek::fuzz::Require(vek::ParseFidoAddress(route.address).has_value(),
                       "a route's address is whole");
    vek::fuzz::Require(!route.archive.empty() &&
                           route.archive.find_first_of("/\\") == std::string::npos &&
                           route.archive.find("..") == std::string::npos,
                       "a route's archive is a plain file name");
    for (char c : route.archive + route.address)
      vek::fuzz::Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
                         "no control characters");
  }

  const std::span<const uint8_t> bytes(data, size);
  if (vek::BbsListSizeWhole(static_cast<int64_t>(size))) {
    std::vector<vek::BbsListEntry> list;
    for (size_t at = 0; at < size; at += vek::kBbsListEntrySize) {
      auto bbs = vek::DecodeBbsListEntry(bytes.subspan(at, vek::kBbsListEntrySize));
      vek::fuzz::Require(bbs.has_value(), "a whole record decodes");
      list.push_back(*bbs);
    }
    const std::string own = vek::FindOwnLeagueNumber(list, list.size() > 1 ? list[1].Name : "X");
    vek::fuzz::Require(!own.empty(), "the lookup gives a number");
  }

  if (auto entries = vek::ListZip(bytes)) {
    vek::fuzz::Require(entries->size() <= vek::kMaxArchiveEntries + 1,
                       "the listing stops past the bound");
    for (const vek::ZipEntry& entry : *entries)
      vek::fuzz::Require(entry.name.size() <= size, "a name lies within the bytes");
  }
  (void)vek::ArchiveOutOfBounds(bytes);
  return 0;
}
