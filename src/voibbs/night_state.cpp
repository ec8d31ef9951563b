/*
 * Keeps the record of a league night: when it was opened and closed, which archives were taken,
 * and how many nights each sender has missed. It is stored as text, one fact per line, and
 * encoding and decoding must agree on the order of the words. A night is opened, takes are
 * recorded, and closing turns them into sender records and empties the list. Marks of old messages
 * keep earlier mail from passing as tonight's. TonightFor only reads this state, together with the
 * mail still waiting.
 */
#include "voibbs/night_state.h"

#include <algorithm>
#include <cstdio>

#include "platform/files/file_identity.h"
#include "platform/files/files.h"
#include "transport/fido_address.h"
#include "voibbs/league_compile.h"

namespace vek {
namespace {

// The blank-separated words of a line, at most `count`, the last taking what
// is left.
std::vector<std::string> Words(std::string_view line, size_t count) {
  std::vector<std::string> words;
  // The loop stops one word short of `count` so that the last may hold blanks: "left 42 MY
  // FILE.MSG" with a count of 3 gives "left", "42" and "MY FILE.MSG".
  while (!line.empty() && words.size() + 1 < count) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) return words;
    line.remove_prefix(start);
    const size_t end = line.find(' ');
    words.emplace_back(line.substr(0, end));
    line = end == std::string_view::npos ? std::string_view{} : line.substr(end + 1);
  }
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  if (!line.empty()) words.emplace_back(line);
  return words;
}

// Gives -1 for empty text or any character but a digit, a minus sign included, so callers test for
// >= 0.
int64_t NumberOf(const std::string& text) {
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return text.empty() ? -1 : value;
}

// A message without a mark is no leftover, and so counts as new.
bool IsLeftover(const NightState& state, const std::optional<MessageMark>& mark) {
  return mark && std::find(state.leftovers.begin(), state.leftovers.end(), *mark) !=
                     state.leftovers.end();
}

std::vector<MessageMark> Marks(const std::vector<WaitingLeagueMessage>& waiting) {
  std::vector<MessageMark> marks;
  for (const WaitingLeagueMessage& message : waiting)
    if (std::optional<MessageMark> mark = MarkOf(message.message_path)) marks.push_back(*mark);
  return marks;
}

}  // namespace

// Finds the sender's record or adds an empty one. The reference points into the vector, so it must
// not be used after another call that may add a record.
SenderRecord& NightState::Record(const std::string& key) {
  for (SenderRecord& record : records)
    if (record.key == key) return record;
  records.push_back({key, "", 0});
  return records.back();
}

const SenderRecord* NightState::FindRecord(const std::string& key) const {
  for (const SenderRecord& record : records)
    if (record.key == key) return &record;
  return nullptr;
}

// The archive comes last on its line because only the last word may hold blanks. A take reads
// "took 1 1:100/2 03/04/25 01:30 NODE2.VO", where 1 is tonight's, 0 is older and 2 belongs to the
// closed night.
std::string EncodeNightState(const NightState& state) {
  std::string text = "# The league night's record, kept by VOIBBS's nightly jobs.\n";
  if (state.open)
    text += "night " + std::to_string(state.opened_at) + " " + state.opened_text + "\n";
  for (const MessageMark& mark : state.leftovers)
    text += "left " + std::to_string(mark.inode) + " " + mark.name + "\n";
  for (const NightTake& take : state.taken)
    text += std::string("took ") + (take.tonight ? "1 " : "0 ") + take.sender + " " + take.when +
            " " + take.archive + "\n";
  if (state.closed_at >= 0) text += "closed " + std::to_string(state.closed_at) + "\n";
  for (const NightTake& take : state.closed_taken)
    text += "took 2 " + take.sender + " " + take.when + " " + take.archive + "\n";
  for (const SenderRecord& record : state.records)
    text += "last " + record.key + " " + std::to_string(record.missed) +
            (record.last.empty() ? "" : " " + record.last) + "\n";
  return text;
}

NightState DecodeNightState(std::string_view text) {
  NightState state;
  while (!text.empty()) {
    // A CR LF pair ends two lines, the second of them empty; that one is dropped below with others
    // of fewer than two words. Unknown first words, such as the "#" of the heading, are passed
    // over too.
    const size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::vector<std::string> head = Words(line, 2);
    if (head.size() < 2) continue;
    if (head[0] == "night") {
      const std::vector<std::string> w = Words(line, 3);
      if (w.size() == 3 && NumberOf(w[1]) >= 0) {
        state.open = true;
        state.opened_at = NumberOf(w[1]);
        state.opened_text = w[2];
      }
    } else if (head[0] == "left") {
      const std::vector<std::string> w = Words(line, 3);
      if (w.size() == 3 && NumberOf(w[1]) >= 0)
        state.leftovers.push_back({w[2], static_cast<uint64_t>(NumberOf(w[1]))});
    } else if (head[0] == "took") {
      // took FLAG SENDER DATE TIME ARCHIVE
      const std::vector<std::string> w = Words(line, 6);
      // The stamp holds one blank and so fills two words, w[3] and w[4], which are joined again
      // here.
      if (w.size() == 6)
        (w[1] == "2" ? state.closed_taken : state.taken)
            .push_back({w[1] != "0", w[2], w[5], w[3] + " " + w[4]});
    } else if (head[0] == "closed") {
      // A bad number gives -1, which is read everywhere as never closed.
      state.closed_at = NumberOf(head[1]);
    } else if (head[0] == "last") {
      const std::vector<std::string> w = Words(line, 4);
      // The stamp is left out for a sender never heard from, so three words are enough. The count
      // is capped before it is narrowed to int.
      if (w.size() >= 3 && NumberOf(w[2]) >= 0)
        state.records.push_back({w[1], w.size() == 4 ? w[3] : "",
                                 static_cast<int>(std::min<int64_t>(NumberOf(w[2]), 99999))});
    }
  }
  return state;
}

NightState ReadNightState(const std::string& program_dir) {
  std::string text;
  // A record that is absent or can't be read gives an empty state, with no night open.
  if (ReadWholeFile(WithDirSeparator(program_dir) + kNightStateName, text) != 0) return {};
  return DecodeNightState(text);
}

int WriteNightState(const std::string& program_dir, const NightState& state) {
  return ReplaceFile(WithDirSeparator(program_dir) + kNightStateName, EncodeNightState(state),
                     FollowLinks::kNo);
}

// Gives minutes on one unbroken scale from 1970-01-01 00:00, so that two times can be subtracted
// across midnight or a year's end: 23:50 on December 31 and 00:10 on January 1 are 20 apart.
int64_t MinutesOf(const DateTime& when) {
  // Days from the civil date (proleptic Gregorian), then minutes.
  const int y = when.year - (when.month <= 2 ? 1 : 0);
  // Years run from March, which puts the leap day last. For 1970-01-01 y is 1969, era 4, yoe 369,
  // mp 10, doy 306 and doe 135080, so days is 584388 + 135080 - 719468 = 0.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (when.month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + when.day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  return days * 1440 + when.hour * 60 + when.minute;
}

// The remainders hold each field to two digits, 2025 becoming 25. Decoding relies on the single
// blank between date and time.
std::string StampText(const DateTime& when) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", when.month % 100, when.day % 100,
                when.year % 100, when.hour % 100, when.minute % 100);
  return text;
}

std::optional<MessageMark> MarkOf(const std::string& message_path) {
  const std::optional<FileIdentity> id = IdentityOf(message_path);
  if (!id) return std::nullopt;
  // Only the base name is kept, so the mark doesn't depend on how the directory was written.
  return MessageMark{BaseNameOf(message_path), id->inode};
}

void OpenNight(NightState& state, const DateTime& now,
               const std::vector<WaitingLeagueMessage>& waiting) {
  const int64_t minutes = MinutesOf(now);
  // Returning early keeps the first leftovers; marking again would turn mail that came since then
  // into old mail. A clock set back before the opening starts a new night.
  if (state.open && minutes >= state.opened_at &&
      minutes - state.opened_at < kNightLongestMinutes)
    return;  // this night's DAILY again, after a run that was killed
  state.open = true;
  state.opened_at = minutes;
  state.opened_text = StampText(now);
  state.leftovers = Marks(waiting);
  state.taken.clear();
}

// Unlike a node's opening, this leaves the leftovers alone, as CloseHostNight has set them, and
// keeps the takes, which still have to be counted at closing.
void OpenHostNight(NightState& state, const DateTime& now) {
  const int64_t minutes = MinutesOf(now);
  if (state.open) {
    if (minutes >= state.opened_at && minutes - state.opened_at < kNightLongestMinutes)
      return;  // this night's DAILY again, after a run that was killed
    // A night whose DAILYHOST failed or was killed and never ran again: what
    // it took is no longer tonight's, though still its senders' last file.
    for (NightTake& take : state.taken) take.tonight = false;
  }
  state.open = true;
  state.opened_at = minutes;
  state.opened_text = StampText(now);
}

void RecordTake(NightState& state, const std::optional<MessageMark>& message,
                const std::string& archive, const std::string& sender, const DateTime& now) {
  NightTake take{!IsLeftover(state, message), sender, archive, StampText(now)};
  // The same archive from the same sender again is the message a run killed
  // before deleting it left, taken once more: still one take.
  for (NightTake& earlier : state.taken) {
    if (earlier.archive == archive && SameFidoAddress(earlier.sender, sender)) {
      // The whole entry is replaced, so the newer stamp and tonight flag hold.
      earlier = take;
      return;
    }
  }
  state.taken.push_back(take);
}

void CloseNodeNight(NightState& state) {
  // With no night open and nothing taken there is nothing to count, so a second closing adds no
  // missed night.
  if (!state.open && state.taken.empty()) return;
  SenderRecord& hub = state.Record("hub");
  // Any take resets the count, even of a leftover: here it matters that the hub's mail came, not
  // on which night.
  if (state.taken.empty()) {
    ++hub.missed;
  } else {
    hub.last = state.taken.back().when;
    hub.missed = 0;
  }
  state.open = false;
  state.leftovers.clear();
  state.taken.clear();
}

std::vector<int> CloseHostNight(NightState& state, const std::vector<HostBbs>& bbss,
                                const std::vector<WaitingLeagueMessage>& waiting,
                                const DateTime& now) {
  std::vector<int> missing;
  // With no takes, a night that isn't open, or one opened again shortly after the last closing, is
  // not counted. Otherwise running the jobs twice in one night would add two missed nights to each
  // silent BBS.
  if (state.taken.empty() &&
      (!state.open || (state.closed_at >= 0 && MinutesOf(now) >= state.closed_at &&
                       MinutesOf(now) - state.closed_at < kNightLongestMinutes))) {
    state.open = false;
    return missing;
  }
  for (const HostBbs& bbs : bbss) {
    SenderRecord& record = state.Record(std::to_string(bbs.number));
    const NightTake* last = nullptr;
    // A BBS with no bound address can't be matched to a take, so it counts as missing.
    if (!bbs.own && !bbs.address.empty()) {
      for (const NightTake& take : state.taken)
        if (SameFidoAddress(take.sender, bbs.address)) last = &take;
    }
    if (bbs.own ? bbs.own_file : last != nullptr) {
      record.last = bbs.own ? StampText(now) : last->when;
      record.missed = 0;
    } else {
      ++record.missed;
      // The test is >=, so a BBS is reported again each further night until its file comes.
      if (record.missed >= kNightsMissingToReport) missing.push_back(bbs.number);
    }
  }
  state.open = false;
  // Mail still waiting at closing belongs to the night just ended and must not pass for the next
  // one's.
  state.leftovers = Marks(waiting);
  state.closed_at = MinutesOf(now);
  state.closed_taken.clear();
  // Tonight's takes are copied before the list is cleared, so TonightFor can still answer after
  // the closing.
  for (const NightTake& take : state.taken)
    if (take.tonight) state.closed_taken.push_back(take);
  state.taken.clear();
  return missing;
}

std::vector<TonightLine> TonightFor(const NightState& state, const LeagueConfig& config,
                                    const std::vector<RouteLine>& routes,
                                    const std::vector<WaitingLeagueMessage>& waiting,
                                    const std::optional<DateTime>& now) {
  std::vector<TonightLine> lines;
  // Soon after the host's closing the open list is empty, so the closed night's takes answer
  // instead. Without `now`, or once kNightLongestMinutes have passed, they no longer count.
  const bool just_closed = config.IsHost() && now && state.closed_at >= 0 &&
                           MinutesOf(*now) >= state.closed_at &&
                           MinutesOf(*now) - state.closed_at < kNightLongestMinutes;
  std::vector<std::pair<std::string, std::string>> senders;  // address, archive
  if (config.IsHost()) {
    for (const RouteLine& route : routes)
      if (route.error.empty()) senders.emplace_back(route.address, TransferArchiveName(route.address, "VO"));
  } else {
    // The name of the hub's archive isn't known beforehand, so a pattern stands in until a take or
    // a message supplies the real one.
    senders.emplace_back(config.HubAddress, "*.VO");
  }
  for (const auto& [address, archive] : senders) {
    TonightLine line{TonightMail::kMissing, address, archive};
    // There is no break, so with several takes from one sender the last in the list names the
    // archive.
    for (const NightTake& take : state.taken)
      if (take.tonight && SameFidoAddress(take.sender, address)) {
        line.mail = TonightMail::kTaken;
        line.archive = take.archive;
      }
    for (const NightTake& take : state.closed_taken)
      if (just_closed && SameFidoAddress(take.sender, address)) {
        line.mail = TonightMail::kTaken;
        line.archive = take.archive;
      }
    // Waiting mail is looked at only when nothing was taken, so "taken" wins over "come".
    if (line.mail != TonightMail::kTaken) {
      for (const WaitingLeagueMessage& message : waiting) {
        // A message whose attachment has not arrived is passed over, and its sender may stay
        // missing.
        if (!message.attachment_here || !SameFidoAddress(message.sender, address)) continue;
        if (IsLeftover(state, MarkOf(message.message_path))) continue;
        line.mail = TonightMail::kCome;
        line.archive = message.attachment;
        break;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace vek
