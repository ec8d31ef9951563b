// The league night's record in the program directory (VOIBBS.NIT), kept by
// the nightly jobs so that a night script can tell tonight's mail from an
// earlier night's and a run killed part way from one never started:
//
// - the open night: on a node DAILY opens it and INCOMING closes it; on the
//   host a night runs from one completed DAILYHOST to the next;
// - the league messages already waiting when the night opened (a node's
//   DAILY, the host's last DAILYHOST): an earlier night's, taken with the
//   rest but never counted as tonight's;
// - the archives the jobs took since the night opened, each with its sender;
// - per sender, when its mail was last taken and how many nights in a row
//   closed without it (the hub on a node, each BBS on the host).
//
// The file is text, one fact a line, replaced whole (a temporary file
// renamed over it) at each change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/clock.h"
#include "transport/league_mail.h"
#include "voibbs/league_config.h"

namespace vek {

inline constexpr const char* kNightStateName = "VOIBBS.NIT";
// A night opened longer ago than this was never finished: the next DAILY
// opens a new one.
inline constexpr int64_t kNightLongestMinutes = 20 * 60;

// A stored league message by its name and inode (a number a tosser gives
// again later, to another file, is another message).
struct MessageMark {
  std::string name;
  uint64_t inode = 0;
  bool operator==(const MessageMark&) const = default;
};

struct NightTake {
  bool tonight = false;  // not one of the messages waiting when the night opened
  std::string sender;
  std::string archive;
  std::string when;      // "MM/DD/YY HH:MM"
};

// When a sender's mail was last taken ("" never) and the nights closed
// without it since. `key` is "hub" on a node, the BBS number on the host.
struct SenderRecord {
  std::string key;
  std::string last;
  int missed = 0;
};

struct NightState {
  bool open = false;        // a night opened by DAILY, not yet closed
  int64_t opened_at = 0;    // minutes since 1970 by the BBS's clock
  std::string opened_text;  // "MM/DD/YY HH:MM"
  std::vector<MessageMark> leftovers;
  std::vector<NightTake> taken;
  // The host's last closed night: when, and what it took. A part run again
  // within kNightLongestMinutes (killed after DAILYHOST) waits for none of it.
  int64_t closed_at = -1;
  std::vector<NightTake> closed_taken;
  std::vector<SenderRecord> records;

  SenderRecord& Record(const std::string& key);
  const SenderRecord* FindRecord(const std::string& key) const;
};

std::string EncodeNightState(const NightState& state);
// Lines it does not know are passed over.
NightState DecodeNightState(std::string_view text);

// The program directory's record (an empty one when there is none).
NightState ReadNightState(const std::string& program_dir);
// 0 or a DOS error number.
int WriteNightState(const std::string& program_dir, const NightState& state);

// Minutes since 1970 of a wall-clock time (taken as UTC: only differences count).
int64_t MinutesOf(const DateTime& when);
std::string StampText(const DateTime& when);  // "MM/DD/YY HH:MM"

// The mark of a stored message; nothing when it is gone.
std::optional<MessageMark> MarkOf(const std::string& message_path);

// DAILY on a node: opens the night unless one is open and younger than
// kNightLongestMinutes, marking the messages from the hub waiting now.
void OpenNight(NightState& state, const DateTime& now, const std::vector<WaitingLeagueMessage>& waiting);

// DAILY on the host: the night's counts are due at its DAILYHOST; a night
// open longer than kNightLongestMinutes is over, and a new one opens.
void OpenHostNight(NightState& state, const DateTime& now);

// A job took a message's archive (again: the take is replaced).
void RecordTake(NightState& state, const std::optional<MessageMark>& message,
                const std::string& archive, const std::string& sender, const DateTime& now);

// INCOMING on a node: the hub's record, then the night is closed. A night
// neither opened by DAILY nor bringing mail (INCOMING again, after a run
// killed once it had closed) changes nothing.
void CloseNodeNight(NightState& state);

// One BBS of the league as the host's night closes it.
struct HostBbs {
  int number = 0;
  std::string address;  // bound in DAILYSRC.TXT, the host's own for itself; "" none
  bool own = false;     // the host itself
  bool own_file = false;  // with `own`: its daily score file is in INFILES
};
// DAILYHOST on the host: every BBS's record (mail taken tonight from its
// bound address resets its count, else the count grows), then a new night
// begins with the messages waiting now marked. Gives the BBSs' numbers
// missing kNightsMissingToReport nights or more. As on a node, a night
// neither opened by DAILY nor bringing mail changes nothing, nor does one
// that brings no mail within kNightLongestMinutes of the last close (the
// part run again after a kill that came once DAILYHOST had ended).
inline constexpr int kNightsMissingToReport = 3;
std::vector<int> CloseHostNight(NightState& state, const std::vector<HostBbs>& bbss,
                                const std::vector<WaitingLeagueMessage>& waiting,
                                const DateTime& now);

// What a night script waits for: per sender, whether its mail for tonight
// has been taken already, has come (message and attachment here), or not.
enum class TonightMail { kTaken, kCome, kMissing };
struct TonightLine {
  TonightMail mail = TonightMail::kMissing;
  std::string sender;
  std::string archive;  // the archive expected ("*.VO" from the hub)
};
// With `now`, on the host, what the night closed less than
// kNightLongestMinutes before took counts as taken.
std::vector<TonightLine> TonightFor(const NightState& state, const LeagueConfig& config,
                                    const std::vector<RouteLine>& routes,
                                    const std::vector<WaitingLeagueMessage>& waiting,
                                    const std::optional<DateTime>& now = std::nullopt);

}  // namespace vek
