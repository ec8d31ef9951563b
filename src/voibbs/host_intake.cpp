/*
 * Decides whether a daily score file delivered to the host may be installed, by holding the number
 * in its name against the address that sent it. ArchiveIsSenders judges an archive still packed,
 * ReviewNodeArchive one already unpacked; both use DailyFileNumber for names and ReadBindings for
 * DAILYSRC.TXT, so they read both alike. Only ReviewNodeArchive changes anything: it may append a
 * binding to that file, and the next call reads it back from there.
 */
#include "voibbs/host_intake.h"

#include <algorithm>
#include <span>
#include <vector>

#include "league/league_files.h"
#include "platform/files/files.h"
#include "platform/process/program_end.h"
#include "text/format.h"
#include "transport/fido_address.h"
#include "transport/league_mail.h"
#include "transport/zip_listing.h"

namespace vek {
namespace {

// True when the address is a downlink of the program directory's ROUTE.CFG.
bool IsRouteDownlink(const std::string& program_dir, const std::string& address) {
  // A ROUTE.CFG that is absent or can't be read gives no downlinks: no new number gets bound then,
  // while numbers already bound don't need the file.
  const std::string path = FindFileNoCase(program_dir, "ROUTE.CFG");
  std::string text;
  if (path.empty() || ReadWholeFile(path, text) != 0) return false;
  for (const RouteLine& route : ParseRoutes(text))
    if (route.error.empty() && SameFidoAddress(route.address, address)) return true;
  return false;
}

}  // namespace

// Cuts off the 8 characters of prefix and suffix and reads what is left: oil-12.dat has 10, which
// leaves the 2 of "12". The fixed parts can't overlap, so the length never drops below zero. With
// at most five digits the value stays within 99999 and can't overflow before the check against
// 32767.
std::optional<int> DailyFileNumber(std::string_view name) {
  const std::string upper = UpperCase(name);
  std::string_view n(upper);
  if (!n.starts_with("OIL-") || !n.ends_with(".DAT")) return std::nullopt;
  n = n.substr(4, n.size() - 8);
  if (n.empty() || n.size() > 5 || n.front() == '0') return std::nullopt;
  int value = 0;
  for (char c : n) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 32767) return std::nullopt;
  return value;
}

std::string BoundAddress(std::string_view text, int number) {
  // When several lines bind the same number, the first one counts.
  for (const Binding& binding : ReadBindings(text))
    if (binding.number == number) return binding.address;
  return {};
}

std::vector<Binding> ReadBindings(std::string_view text) {
  std::vector<Binding> bindings;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    // A line ends at CR, LF or CR LF.
    text = end == std::string_view::npos
               ? std::string_view{}
               : text.substr(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
    // Blank and unusable lines are counted too, so a binding's line is its true place in the file.
    ++number;
    std::vector<std::string_view> words = BlankSeparatedWords(line);
    if (words.size() < 2) continue;
    // Wrapping the first word in a file name applies the rules of DailyFileNumber to it: 007 or
    // 40000 binds nothing. Words after the second are ignored.
    std::optional<int> n = DailyFileNumber("OIL-" + std::string(words[0]) + ".DAT");
    if (n) bindings.push_back({*n, std::string(words[1]), number});
  }
  return bindings;
}

std::vector<int> NumbersBoundTo(const std::vector<Binding>& bindings, std::string_view address) {
  std::vector<int> numbers;
  // A repeated number is dropped because ReviewNodeArchive refuses a sender with more than one:
  // two lines binding 5 to the same address must give one entry.
  for (const Binding& binding : bindings) {
    if (SameFidoAddress(binding.address, address) &&
        std::find(numbers.begin(), numbers.end(), binding.number) == numbers.end())
      numbers.push_back(binding.number);
  }
  return numbers;
}

bool ArchiveIsSenders(const std::string& program_dir, const std::string& archive_path,
                      const std::string& sender) {
  // The size is checked first so that an oversized archive is never read into memory.
  const int64_t size = NamedFileSize(archive_path);
  if (size < 0 || size > static_cast<int64_t>(kMaxArchiveTotalSize)) return false;
  std::string bytes;
  if (ReadWholeFile(archive_path, bytes) != 0) return false;
  const std::optional<std::vector<ZipEntry>> entries =
      ListZip(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (!entries) return false;
  std::optional<int> number;
  for (const ZipEntry& entry : *entries) {
    if (std::optional<int> n = DailyFileNumber(entry.name)) {
      // A second daily score file fails the archive even if it repeats the first one's number.
      if (number) return false;
      number = n;
    }
  }
  if (!number) return false;
  std::string text;
  ReadWholeFile(program_dir + kDailySourcesName, text);
  const std::string bound = BoundAddress(text, *number);
  return !bound.empty() && SameFidoAddress(bound, sender);
}

// Each refusal returns with nothing to install and before DAILYSRC.TXT is written; a binding is
// appended only once no check is left that could refuse the archive.
UnpackReview ReviewNodeArchive(LeagueUtility& u, const UnpackedArchive& archive) {
  UnpackReview review;
  std::vector<std::string> daily;
  std::vector<std::string> others;
  for (const std::string& file : archive.files) {
    (DailyFileNumber(file) ? daily : others).push_back(file);
  }
  if (daily.size() != 1) {
    review.refusal = "it holds " + std::to_string(daily.size()) +
                     " daily score files, and a node sends exactly one";
    return review;
  }
  const std::string& file = daily.front();
  const int number = *DailyFileNumber(file);
  const OwnLeagueNumber own =
      FindOwnLeagueNumberInFile(u.ProgramDir() + kBbsListFileName, u.Config().BbsName);
  // An own number of "0" is taken as none, and the comparison is skipped.
  if (own.Number != "0" && NumberOfText(own.Number) == number) {
    review.refusal = file + " is this host's own daily score file";
    return review;
  }
  if (!LeagueNumberInRange(number, u.BbsList().RecordCount())) {
    review.refusal = file + " names no BBS of " + kBbsListFileName;
    return review;
  }
  // The sender must parse as an address before it is compared with bindings or written into a new
  // one.
  if (!ParseFidoAddress(archive.sender)) {
    review.refusal = "its sender is not known";
    return review;
  }
  const std::string sources = u.ProgramDir() + kDailySourcesName;
  std::string text;
  ReadWholeFile(sources, text);  // none yet: nothing is bound
  const std::vector<Binding> bindings = ReadBindings(text);
  const std::string bound = BoundAddress(text, number);
  const std::vector<int> senders_numbers = NumbersBoundTo(bindings, archive.sender);
  // This refuses the sender even when the file's number is among those bound to it.
  if (senders_numbers.size() > 1) {
    std::string numbers;
    for (int n : senders_numbers) numbers += (numbers.empty() ? "" : " and ") + std::to_string(n);
    review.refusal = file + ": " + archive.sender + " is bound to BBS " + numbers + " in " +
                     kDailySourcesName + ", and one address sends for one BBS only";
    return review;
  }
  if (bound.empty()) {
    // No line binds this file's number, so a number the sender does have is a different one.
    if (!senders_numbers.empty()) {
      review.refusal = file + ": " + archive.sender + " is bound to BBS " +
                       std::to_string(senders_numbers.front()) + " in " + kDailySourcesName +
                       ", and one address sends for one BBS only";
      return review;
    }
    if (!IsRouteDownlink(u.ProgramDir(), archive.sender)) {
      review.refusal = file + ": BBS " + std::to_string(number) + " is bound to no address in " +
                       kDailySourcesName + ", and " + archive.sender +
                       " is no ROUTE.CFG downlink to bind it to";
      return review;
    }
    // Not declared yet: the first downlink to deliver a BBS's file is bound to its number.
    CheckIo(AppendLine(sources, std::to_string(number) + " " + archive.sender, FollowLinks::kNo));
    u.WriteLeagueLog(file + " from " + archive.sender + ": BBS " + std::to_string(number) +
                     " bound to " + archive.sender + " in " + kDailySourcesName);
  } else if (!SameFidoAddress(bound, archive.sender)) {
    review.refusal = file + " comes from " + bound + " by " + kDailySourcesName;
    return review;
  }
  // Extra files don't refuse the archive; they are logged and kept out of the install list.
  if (!others.empty()) {
    std::string names;
    for (const std::string& other : others) names += (names.empty() ? "" : ", ") + Printable(other);
    u.WriteLeagueLog("Archive " + archive.name + " from " + archive.sender +
                     ": left out what a node does not send: " + names);
  }
  review.install = {file};
  return review;
}

}  // namespace vek
