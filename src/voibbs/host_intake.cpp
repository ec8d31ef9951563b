#include "voibbs/host_intake.h"

#include <vector>

#include "league/league_files.h"
#include "platform/files/files.h"
#include "platform/process/program_end.h"
#include "text/format.h"
#include "transport/fido_address.h"

namespace vek {
namespace {

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    size_t end = line.find_first_of(" \t", start);
    words.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    at = end == std::string_view::npos ? line.size() : end;
  }
  return words;
}

}  // namespace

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
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    std::vector<std::string_view> words = Words(line);
    if (words.size() >= 2 && words[0] == std::to_string(number)) return std::string(words[1]);
  }
  return {};
}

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
  if (own.Number != "0" && NumberOfText(own.Number) == number) {
    review.refusal = file + " is this host's own daily score file";
    return review;
  }
  if (!LeagueNumberInRange(number, u.BbsList().RecordCount())) {
    review.refusal = file + " names no BBS of " + kBbsListFileName;
    return review;
  }
  if (!ParseFidoAddress(archive.sender)) {
    review.refusal = "its sender is not known";
    return review;
  }
  const std::string sources = u.ProgramDir() + kDailySourcesName;
  std::string text;
  ReadWholeFile(sources, text);  // none yet: nothing is bound
  const std::string bound = BoundAddress(text, number);
  if (bound.empty()) {
    // The first address to deliver a BBS's file is bound to its number.
    CheckIo(AppendLine(sources, std::to_string(number) + " " + archive.sender, FollowLinks::kNo));
    u.WriteLeagueLog(file + " from " + archive.sender + ": BBS " + std::to_string(number) +
                     " bound to " + archive.sender + " in " + kDailySourcesName);
  } else if (!SameFidoAddress(bound, archive.sender)) {
    review.refusal = file + " comes from " + bound + " by " + kDailySourcesName;
    return review;
  }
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
